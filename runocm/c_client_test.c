/* A C program linked with librunocm.so: the header compiles as C11 and the library loads before
   main() on the handset named by HANDSET_ROOT. Prints what it learned, one value a line. */
#include <stdio.h>

#include "runocm.h"

int main(void) {
  RunoUserAgentInfo info = {0, 0, 0, 0, {0, 0}, 0, 0, 0, 0, 0};
  QrvLocation location = {0, 0, 0, 0, 0};
  char16_t text[1024];
  (void)location;
  printf("online %d\n", (int)RUNOIsOnline());
  printf("nosvc %d\n", (int)RUNOCheckNoSVC());
  printf("wlan %d\n", (int)RUNOCheckWLanPower());
  if (RUNOGetUserAgentStruct(&info) != -10 || RUNOGetUserAgentString(text) != -10) return 1;
  return 0;
}
