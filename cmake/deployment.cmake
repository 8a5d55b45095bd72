# Deployment values, compiled in: one header shared by the mapper, the daemon and the API client.
# The infrastructure address and the service host names are placeholders until the real ones are known.
set(ZORV_INFRASTRUCTURE_IPV4 "198.51.100.10" CACHE STRING "IPv4 address of the service's own infrastructure (excluded from the tunnel)")
set(ZORV_API_HOST_PRIMARY "api.zorv-vpn.example" CACHE STRING "Primary host name of the service's API")
set(ZORV_API_HOST_SECONDARY "api2.zorv-vpn.example" CACHE STRING "Secondary host name of the service's API")
set(ZORV_SHARE_TOKEN_PREFIX "zv_" CACHE STRING
    "Three characters (two lower-case letters and '_') that begin the service's share-list tokens")
set(ZORV_TELEGRAM_WEB_HOST "t.me" CACHE STRING "Host of the web form of Telegram proxy links (https://<host>/proxy?...)")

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

# The links are put together from these values as they stand, so each keeps to a plain form.
foreach(prefix_value ZORV_SHARE_TOKEN_PREFIX ZORV_CHECKOUT_TICKET_PREFIX)
  if(NOT ${prefix_value} MATCHES "^[a-z][a-z]_$")
    message(FATAL_ERROR "${prefix_value} must be two lower-case letters and '_'")
  endif()
endforeach()
foreach(host_value ZORV_TELEGRAM_WEB_HOST ZORV_CHECKOUT_HOST ZORV_SITE_HOST ZORV_WHATSAPP_HOST)
  if(NOT ${host_value} MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
    message(FATAL_ERROR "${host_value} must be a lower-case host name")
  endif()
endforeach()
foreach(name_value ZORV_TELEGRAM_BOT ZORV_SUPPORT_TELEGRAM_USER ZORV_SUPPORT_PHONE)
  if(NOT ${name_value} MATCHES "^[A-Za-z0-9_]+$")
    message(FATAL_ERROR "${name_value} must be letters, digits and '_' only")
  endif()
endforeach()

# Names the web view's website-data folders (the page's local storage): keep it from release to release.
set(ZORV_APP_ID "com.zorvvpn.desktop" CACHE STRING "Reverse-domain application identifier")

set(ZORV_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/deployment.hpp.in ${ZORV_GENERATED_INCLUDE_DIR}/zorv/deployment.hpp @ONLY)

# The page's invitation links to the service's mobile app in its store.
set(ZORV_STORE_LINK "https://zorv-vpn.example/app" CACHE STRING "Store link of the service's mobile app, quoted in the invitation")
