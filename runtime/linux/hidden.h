/* Included before anything else in every source of a lean image
   (cmake/linux.cmake): every symbol such an image names is one of its own,
   the C library's included, since the run-time defines what the platform
   calls. Declared so, each is reached relative to the code that uses it,
   not through an address in the global offset table that the start-up
   code must relocate. */
#pragma GCC visibility push(hidden)
