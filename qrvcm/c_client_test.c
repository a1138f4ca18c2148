/* A C program linked with libqrvcm.so: the header compiles as C11 and the library loads before
   main() on the handset named by HANDSET_ROOT. Prints what it learned, one value a line. */
#include <stdio.h>

#include "qrvcm.h"

int main(void) {
  int32_t auto_find = -1, reserved = 0;
  uint32_t baud_rate = 0;
  char16_t device[256], modem_type[256], dial[256], nai[256], password[256];
  QrvLocation location = {0, 0, 0, 0, 0};
  QrvSystemTime time = {0, 0, 0, 0, 0, 0, 0, 0};
  (void)location;
  (void)time;
  printf("state %d\n", (int)QrvGetCurState());
  printf("nosvc %d\n", (int)QrvCheckNoSVC());
  QrvGetModemConfig(&auto_find, device, modem_type, &reserved, &baud_rate, dial, nai, password);
  printf("autofind %d\n", (int)auto_find);
  printf("baud %u\n", (unsigned)baud_rate);
  return 0;
}
