# Bundles the studio's logo, fonts, sounds and web pages into a target as Qt resources
# (":/assets/logo.png", ":/fonts/...", ":/sounds/...", ":/pages/..."). Inter and Dancing Script
# come from Debian's font packages (a missing one is left out and the studio falls back to a
# system font at run time), Space Grotesk and DM Mono from assets/fonts, which Debian does not
# package.
function(vantrel_bundle_assets target)
  set(assets_dir ${CMAKE_SOURCE_DIR}/assets)
  set(files)
  set(aliases)

  set(system_fonts
    /usr/share/fonts/opentype/inter/Inter-Regular.otf
    /usr/share/fonts/opentype/inter/Inter-Medium.otf
    /usr/share/fonts/opentype/inter/Inter-SemiBold.otf
    /usr/share/fonts/opentype/inter/Inter-Bold.otf
    /usr/share/fonts/opentype/inter/Inter-ExtraBold.otf
    /usr/share/fonts/opentype/dancingscript/DancingScript-Regular.otf
    /usr/share/fonts/opentype/dancingscript/DancingScript-Bold.otf)
  file(GLOB tree_fonts CONFIGURE_DEPENDS ${assets_dir}/fonts/*/*.ttf)
  foreach(font IN LISTS system_fonts tree_fonts)
    if(EXISTS ${font})
      get_filename_component(name ${font} NAME)
      list(APPEND files ${font})
      list(APPEND aliases fonts/${name})
    else()
      message(STATUS "Font not found, the studio will use a system font instead: ${font}")
    endif()
  endforeach()

  # The sounds, and the web pages the studio serves to a browser or writes for an editor's panel.
  file(GLOB sounds CONFIGURE_DEPENDS ${assets_dir}/sounds/*.wav)
  file(GLOB pages CONFIGURE_DEPENDS ${assets_dir}/pages/*.html)
  foreach(folder IN ITEMS sounds pages)
    foreach(file IN LISTS ${folder})
      get_filename_component(name ${file} NAME)
      list(APPEND files ${file})
      list(APPEND aliases ${folder}/${name})
    endforeach()
  endforeach()

  list(APPEND files ${assets_dir}/logo.png)
  list(APPEND aliases assets/logo.png)

  foreach(file alias IN ZIP_LISTS files aliases)
    set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
  endforeach()
  if(files)
    # Uncompressed: the fonts are read in place from the library at start-up.
    qt_add_resources(${target} vantrel_assets PREFIX "/" OPTIONS --no-compress FILES ${files})
  endif()

  # Media players read files, not resources: the introduction's video goes beside the library,
  # where it looks for assets/logo_reveal.mp4.
  get_target_property(library_dir ${target} LIBRARY_OUTPUT_DIRECTORY)
  set(video ${library_dir}/assets/logo_reveal.mp4)
  add_custom_command(OUTPUT ${video}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${assets_dir}/logo_reveal.mp4 ${video}
    DEPENDS ${assets_dir}/logo_reveal.mp4 VERBATIM)
  add_custom_target(${target}_media ALL DEPENDS ${video})
  add_dependencies(${target} ${target}_media)
endfunction()
