/*
 * Returns the manual page of the sync command as one raw string literal, so the backslash, quotes
 * and angle brackets it lists among refused name characters need no escaping. The page restates
 * rules the code keeps: the up-to-date test and the choice between resume and replace in
 * BuildSyncPlan, the name refusals and the 258-byte cap of ToHandsetName, the lyric naming of
 * wire::LyricFileName and the no-op keepalive of SessionKeeper. A change to any of those rules
 * should change the matching paragraph here, because users and scripts read this text as the
 * contract.
 */
#include "tools/pcsync/sync_command.h"

namespace pcsync {

// Returns a pointer to the literal itself, which has static storage duration, so a caller may keep
// it for the life of the program and must neither free nor modify it.
const char* SyncManual() {
  // The lines are wrapped by hand at about eighty columns, with section bodies indented seven
  // spaces, so an edit should keep that width and indent. The worked name A12345.dcf with lyric
  // file lyr/Alr345.dcf is the same pair the plan tests check against wire::LyricFileName. The
  // --delete paragraph matches FilesRemovedByDelete: deleting a music file takes its companion and
  // lyric files along, and the plan then sends again those the folder still has. The exit statuses
  // are part of the interface that scripts using --json depend on.
  return R"(PCSYNC-SYNC(1)                   pcsync manual                   PCSYNC-SYNC(1)

NAME
       pcsync sync - make the handset hold a local music folder

SYNOPSIS
       pcsync [--host ADDR] [--port N] [--handset DIR] [--json] [--verbose]
              sync LOCAL-DIR [--storage N] [--delete] [--dry-run]

       The options before "sync" may also follow it.

DESCRIPTION
       Compares the music in LOCAL-DIR with what the handset holds on one storage,
       shows the plan, sends what is missing, continues what is partly there and,
       with --delete, removes on the handset what the folder no longer has. At the
       end the handset rebuilds its playlist and sync prints it.

       The folder holds music files (*.dcf), their companion files (*.mlf) and
       lyric files (*.dcf in its "lyr" subfolder, or any *.dcf whose header names
       "binary/x-lyric"). Other files and other subfolders are left alone. The
       handset's playlist lists a music file only when its first 20 bytes name
       the type "audio/x-mp3".

       A file is up to date when the handset holds one of the same kind, the same
       name (ignoring case) and the same size. A shorter copy of a music or
       companion file is continued from where it stops; any other differing copy
       is sent again whole.

OPTIONS
       --storage N
              0 for the internal storage (the default), 1 for the storage card;
              any other value is refused.

       --delete
              Delete on the handset the music, companion and lyric files that the
              folder lacks. Deleting a music file also deletes its companion and
              lyric files there; those the folder still has are sent again.

              The handset lists no folders, so sync finds its files through the
              playlist: for each music file of that storage in the playlist it
              asks for the music file NAME.dcf, its companion NAME.mlf and its
              lyric file in lyr/, named as the music file with its second and
              third characters replaced by "l" and "r" (A12345.dcf has the lyric
              file lyr/Alr345.dcf). Those are the files --delete can remove. A lyric
              or companion file whose music file is not in the playlist is never
              seen, and stays.

       --dry-run
              Print the plan and stop; nothing changes on the handset.

       --json Print one JSON object at the end instead of text: "ok", the plan
              (steps, up-to-date and skipped files), the counts, the errors with
              the handset's status and its meaning, whether the sync was
              interrupted, and the playlist. No progress display is drawn. A sync
              that cannot start (no handset, a busy handset, a folder that cannot
              be read) prints {"ok": false, "error": ..., "exit_code": N}.

FILE NAMES
       Names are converted from UTF-8 to the handset's code page (949 unless the
       handset says otherwise). A name with a character the code page lacks, with
       one of \ / : * ? " < > |, or longer than the room the handset reports for
       names (storage record 0x203) is listed as skipped with the reason and never
       sent in another form. Two local names that differ only in case would be one
       file on the handset: the second is skipped.

PROGRESS AND INTERRUPTION
       One display on standard error covers the whole transfer: files finished of
       the total, the file being sent, bytes, rate and time left, cut to the
       terminal's width.

       Ctrl-C finishes the frame in flight, says goodbye to the handset and leaves
       the partial file there; the next sync (or put --resume) continues it. A
       second Ctrl-C quits at once.

       The handset ends a session after five seconds without a frame; sync sends
       the no-op command 0x101 while it reads a slow local file.

EXIT STATUS
       0      everything in the plan was done
       1      the handset refused a file (each is reported with its status)
       2      usage error, or LOCAL-DIR cannot be read
       3      no connection, no handshake, the connection broke, or the handset
              would not serve (busy with another session, its address in use,
              the agent refused to start); the reason is printed at once
       130    interrupted by Ctrl-C

EXAMPLES
       See what a sync would do, then do it and remove what the folder dropped:
              pcsync --handset ~/phone sync ~/Music/phone --dry-run
              pcsync --handset ~/phone sync ~/Music/phone --delete

       The same for a script:
              pcsync --host 192.168.0.5 --json sync ~/Music/phone

SEE ALSO
       pcsync put --resume, pcsync playlist, pcsync rm
)";
}

}  // namespace pcsync
