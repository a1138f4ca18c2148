/* A host that loads librunocm.so (and with it libqrvcm.so, which stays mapped) at run time, asks
   one question and ends: with "unload" it unloads the library first, with "keep" it ends with the
   library still loaded, as many programs do. Either way the process must end normally. Prints
   what it saw. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef int32_t (*NoArguments)(void);

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "%s\n", dlerror());
    return 3;
  }
  /* ISO C has no conversion of dlsym's object pointer to a function pointer: the bytes are
     copied. */
  void* symbol = dlsym(library, "RUNOIsOnline");
  if (symbol == NULL) return 4;
  NoArguments is_online;
  memcpy(&is_online, &symbol, sizeof is_online);
  printf("online %d\n", is_online());
  fflush(stdout);
  if (strcmp(argv[2], "unload") == 0) dlclose(library);
  return 0;
}
