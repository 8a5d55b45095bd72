# Sanitizer builds: ZORV_SANITIZE names the sanitizers for -fsanitize= ("address,undefined" or "thread";
# empty for none). Every target compiles and links with them, the precompiled headers too, so a whole
# build folder is one kind (scripts/sanitize.sh keeps one folder per kind). Included before any target.
set(ZORV_SANITIZE "" CACHE STRING "Sanitizers for every target, as -fsanitize= takes them (empty: none)")

if(ZORV_SANITIZE)
  if(ZORV_SANITIZE MATCHES "thread" AND ZORV_SANITIZE MATCHES "address")
    message(FATAL_ERROR "ZORV_SANITIZE: ThreadSanitizer and AddressSanitizer do not go in one build")
  endif()
  # Frame pointers give the reports whole stacks at little cost.
  add_compile_options(-fsanitize=${ZORV_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ZORV_SANITIZE})
  if(ZORV_SANITIZE MATCHES "undefined")
    # Undefined behaviour ends the program, so the test that reached it fails (by default the report
    # is printed and the program goes on).
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
