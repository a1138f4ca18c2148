// The PC's commands on the playlist: 0x1001 regenerates it from the music folders and returns
// its lines filtered by extension patterns; 0x401 announces the size of a playlist the PC
// uploads and 0x1004 carries one piece of it. Receive thread only.
#pragma once

#include <cstdint>

#include "agent/protocol/command_handler.h"

namespace agent {

// The version text that heads the 0x1001 answer: the handshake's "0318P" cut to four characters.
inline constexpr char kPlaylistVersion[4] = {'0', '3', '1', '8'};

// 0x1001. Request: the pattern list (see ReadPlaylistFiltered) ending with a zero byte; an empty
// list is one zero byte. Result: u32 line count, "0318", the lines (the last one ending with a
// line feed), a zero byte. -2 when the list has no terminating zero or memory runs out.
int32_t QueryPlaylist(const Request& request, LongResult* result);

// 0x401: closes a transfer file still open, clears the transfer and stores the announced total
// size (u32 at payload offset 0) as the bytes to expect.
int32_t StartPlaylistUpload(const Request& request);

// 0x1004. The first piece after 0x401 creates the playlist empty and writes in place; the rest
// as any upload piece. A piece that arrives while a content upload is open goes into that file.
// -21 when the playlist cannot be created.
int32_t WritePlaylistPiece(const Request& request);

}  // namespace agent
