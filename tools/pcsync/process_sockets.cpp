#include "tools/pcsync/process_sockets.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace pcsync {
namespace {

constexpr const char* kListenState = "0A";

// The inodes of the sockets `pid` holds; false when its descriptors cannot be listed.
bool SocketInodes(pid_t pid, std::set<unsigned long>* inodes) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (dirent* entry = readdir(dir)) {
    char target[64];
    const std::string link = folder + "/" + entry->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    unsigned long inode = 0;
    if (std::sscanf(target, "socket:[%lu]", &inode) == 1) inodes->insert(inode);
  }
  closedir(dir);
  return true;
}

// Whether a table in the /proc/net/tcp layout lists one of `inodes` as listening. Each line
// after the heading: slot, local address, remote address, state, queues, timer, retransmits,
// uid, time-out, inode, ...
bool TableListsListener(const std::string& path, const std::set<unsigned long>& inodes) {
  std::ifstream table(path);
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    if (state == kListenState && inodes.contains(inode)) return true;
  }
  return false;
}

}  // namespace

std::optional<bool> ProcessListens(pid_t pid) {
  if (access("/proc/self/fd", R_OK) != 0) return std::nullopt;
  std::set<unsigned long> inodes;
  if (!SocketInodes(pid, &inodes)) return false;
  if (inodes.empty()) return false;
  const std::string net = "/proc/" + std::to_string(pid) + "/net/";
  return TableListsListener(net + "tcp", inodes) || TableListsListener(net + "tcp6", inodes);
}

}  // namespace pcsync
