# Deployment values, compiled in: one header shared by the mapper, the daemon and the API client.
# The infrastructure address and the service host names are placeholders until the real ones are known.
set(ZORV_INFRASTRUCTURE_IPV4 "198.51.100.10" CACHE STRING "IPv4 address of the service's own infrastructure (excluded from the tunnel)")
set(ZORV_API_HOST_PRIMARY "api.zorv-vpn.example" CACHE STRING "Primary host name of the service's API")
set(ZORV_API_HOST_SECONDARY "api2.zorv-vpn.example" CACHE STRING "Secondary host name of the service's API")
set(ZORV_SHARE_TOKEN_PREFIX "zv_" CACHE STRING
    "Three characters (two lower-case letters and '_') that begin the service's share-list tokens")
if(NOT ZORV_SHARE_TOKEN_PREFIX MATCHES "^[a-z][a-z]_$")
  message(FATAL_ERROR "ZORV_SHARE_TOKEN_PREFIX must be two lower-case letters and '_'")
endif()
set(ZORV_TELEGRAM_WEB_HOST "t.me" CACHE STRING "Host of the web form of Telegram proxy links (https://<host>/proxy?...)")
if(NOT ZORV_TELEGRAM_WEB_HOST MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
  message(FATAL_ERROR "ZORV_TELEGRAM_WEB_HOST must be a lower-case host name")
endif()

# The service's web pages and support contacts: the links the page may open and the ones the
# renewal and support commands build. Placeholders until the real values are known.
set(ZORV_CHECKOUT_HOST "pay.zorv-vpn.example" CACHE STRING "Host of the service's checkout pages (https://<host>?...)")
set(ZORV_SITE_HOST "zorv-vpn.example" CACHE STRING "Host of the service's web site (also served on www.<host>)")
set(ZORV_TELEGRAM_BOT "zorv_vpn_bot" CACHE STRING "User name of the service's Telegram bot (renewal and support)")
set(ZORV_SUPPORT_EMAIL "support@zorv-vpn.example" CACHE STRING "Support e-mail address")
set(ZORV_SUPPORT_TELEGRAM_USER "zorv_support" CACHE STRING "Telegram user name of the support contact")
set(ZORV_SUPPORT_PHONE "10000000000" CACHE STRING "Support contact's phone number, international form without '+'")
set(ZORV_WHATSAPP_HOST "wa.me" CACHE STRING "Host of WhatsApp chat links (https://<host>/<phone>?text=...)")
set(ZORV_CHECKOUT_TICKET_PREFIX "ck_" CACHE STRING
    "Three characters (two lower-case letters and '_') that begin the checkout service's tickets")
if(NOT ZORV_CHECKOUT_TICKET_PREFIX MATCHES "^[a-z][a-z]_$")
  message(FATAL_ERROR "ZORV_CHECKOUT_TICKET_PREFIX must be two lower-case letters and '_'")
endif()
foreach(contact_value ZORV_CHECKOUT_HOST ZORV_SITE_HOST ZORV_WHATSAPP_HOST)
  if(NOT ${contact_value} MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
    message(FATAL_ERROR "${contact_value} must be a lower-case host name")
  endif()
endforeach()
foreach(contact_value ZORV_TELEGRAM_BOT ZORV_SUPPORT_TELEGRAM_USER ZORV_SUPPORT_PHONE)
  if(NOT ${contact_value} MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "${contact_value} must be letters, digits and '_' only")
  endif()
endforeach()

# Names the web view's website-data folders (the page's local storage): keep it from release to release.
set(ZORV_APP_ID "com.zorvvpn.desktop" CACHE STRING "Reverse-domain application identifier")

set(ZORV_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/deployment.hpp.in ${ZORV_GENERATED_INCLUDE_DIR}/zorv/deployment.hpp @ONLY)

# The page's invitation links to the service's mobile app in its store.
set(ZORV_STORE_LINK "https://zorv-vpn.example/app" CACHE STRING "Store link of the service's mobile app, quoted in the invitation")
