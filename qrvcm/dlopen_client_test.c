/* A host that loads libqrvcm.so at run time, starts a connection and unloads the library at once,
   while the connect thread runs, then loads it again. The library stays mapped (it is never
   unloaded once loaded), so the thread finishes its request and the library's state is still
   there on the next load. Prints what it saw; exits 0 unless something was missing. */
#include <dirent.h>
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int32_t (*Connect)(void*);
typedef int32_t (*NoArguments)(void);

/* Whether run/net holds a connection of this process. */
static int ConnectionRequested(void) {
  char dir[4096], prefix[32];
  snprintf(dir, sizeof dir, "%s/run/net", getenv("HANDSET_ROOT"));
  snprintf(prefix, sizeof prefix, "%d.", (int)getpid());
  DIR* d = opendir(dir);
  if (d == NULL) return 0;
  int found = 0;
  struct dirent* entry;
  while ((entry = readdir(d)) != NULL) {
    if (strncmp(entry->d_name, prefix, strlen(prefix)) == 0) found = 1;
  }
  closedir(d);
  return found;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) return 3;
  Connect connect;
  /* ISO C has no conversion of dlsym's object pointer to a function pointer: the bytes are
     copied. */
  void* symbol = dlsym(library, "QrvConnect");
  memcpy(&connect, &symbol, sizeof connect);
  printf("connect %d\n", connect(NULL));
  dlclose(library);
  void* still = dlopen(argv[1], RTLD_NOW | RTLD_NOLOAD);
  printf("mapped after unload: %s\n", still != NULL ? "yes" : "no");
  if (still != NULL) dlclose(still);

  int requested = 0;
  for (int i = 0; i < 1000 && !requested; ++i) {
    requested = ConnectionRequested();
    if (!requested) usleep(10000);
  }
  printf("connection requested: %s\n", requested ? "yes" : "no");

  /* Loaded again: the same library, its connection coming up as the network answers. */
  int online = 0;
  for (int cycle = 0; cycle < 3; ++cycle) {
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) return 3;
    NoArguments is_online;
    symbol = dlsym(library, "QrvIsOnline");
    memcpy(&is_online, &symbol, sizeof is_online);
    for (int i = 0; i < 1000 && !online; ++i) {
      online = is_online() == 0;
      if (!online) usleep(10000);
    }
    dlclose(library);
  }
  printf("online after loading again: %s\n", online ? "yes" : "no");
  fflush(stdout);
  return 0;
}
