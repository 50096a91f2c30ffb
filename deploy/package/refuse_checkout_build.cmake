# refuse_checkout_build.cmake: cpack's pre-build script in a build configured without
# AMW_PACKAGE, whose programs would keep their state in the data directory.
message(FATAL_ERROR "this build is not the package's: configure it with -DAMW_PACKAGE=ON "
                    "(cmake -S . -B build-package -G Ninja -DAMW_PACKAGE=ON -DAMW_TESTS=OFF)")
