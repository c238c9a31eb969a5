/* A user of the installed library: prints its versions. */
#include <stdio.h>
#include <tamsil.h>

int main(void) {
  Version stream = version_low_level_stream();
  Version data = version_tamsil_data();
  printf("stream %u.%u.%u, data %u.%u.%u\n", stream.major, stream.minor, stream.patch, data.major,
         data.minor, data.patch);
  return (stream.major == 2 && data.major == 4) ? 0 : 1;
}
