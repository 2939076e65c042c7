# Settings of the build. The defaults point at the local backend started by scripts/run.
set(VANTREL_API_BASE_URL "http://127.0.0.1:8710" CACHE STRING "Backend base URL, without a trailing slash")
set(VANTREL_DEFAULT_BACKEND_HOST "127.0.0.1:8710" CACHE STRING "Host used for the WebSocket origin when the base URL has no known scheme")
set(VANTREL_IDENTITY_URL "http://127.0.0.1:8710/" CACHE STRING "Prefix of the identity REST paths: https:// for the hosted service, http://host:port/ for a local one")
set(VANTREL_IDENTITY_API_KEY "vantrel-local-api-key" CACHE STRING "Identity service API key")
set(VANTREL_IDENTITY_PROJECT_ID "vantrel-local" CACHE STRING "Identity project id (the token audience)")
set(VANTREL_SUPABASE_URL "http://127.0.0.1:8710/supabase" CACHE STRING "Supabase endpoint")
set(VANTREL_SUPABASE_PUBLISHABLE_KEY "vantrel-local-publishable-key" CACHE STRING "Supabase publishable key")
set(VANTREL_HOSTED_SIGN_IN_URL "http://127.0.0.1:8710/desktop-sign-in" CACHE STRING "Hosted desktop sign-in page")
set(VANTREL_DOWNLOAD_URL "http://127.0.0.1:8710/download" CACHE STRING "Download page")
set(VANTREL_COMMUNITY_INVITE_URL "https://chat.whatsapp.com/VantrelStudioCreators" CACHE STRING "Group invite of the creators' community, opened by the workspace overview")
set(VANTREL_PRODUCT_SITE_URL "http://127.0.0.1:8710/" CACHE STRING "Public web site of the product, linked from the public preview")
set(VANTREL_APP_VERSION "1.0.36+37" CACHE STRING "Application version with build number")
set(VANTREL_COPYRIGHT_NOTICE "© 2026 VantrelAI" CACHE STRING "Copyright line of the Home tab footer")
set(VANTREL_SAMPLE_MEDIA_URL "" CACHE STRING "Host of the video tools' sample clips; empty for the backend, which makes them itself")

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/build_settings.h @ONLY)
