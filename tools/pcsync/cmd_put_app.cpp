/*
 * Registers `put-app`, which uploads files either into a folder with a MIME type, for
 * applications, or into a category's folder. It builds the same upload plan as `put`, with the
 * folder form switched on, and passes it to `RunUploads`. CLI11 option relations reject mixed
 * forms before the callback runs, and the callback rejects the case where neither form is given.
 */
#include <CLI/CLI.hpp>
#include <memory>

#include "tools/pcsync/output.h"
#include "tools/pcsync/upload_commands.h"

namespace pcsync {

void AddPutAppCommand(CLI::App& app, CommonOptions& options) {
  CLI::App* put_app = app.add_subcommand(
      "put-app",
      "Upload application files into a folder (0x1013), or any content file into its category "
      "folder (lyric files too)");
  auto plan = std::make_shared<UploadPlan>();
  auto mime = std::make_shared<std::string>();
  auto folder = std::make_shared<std::string>();
  auto category = std::make_shared<std::string>();
  auto storage = std::make_shared<int>(0);
  put_app->add_option("FILE", plan->files, "files to upload; each keeps its name")
      ->required()
      ->check(CLI::ExistingFile);
  CLI::Option* mime_option = put_app->add_option(
      "--mime", *mime,
      "MIME type: application/x-wipi-app, application/x-gnex-sgs or application/x-wipi-jar "
      "files get an install-list line");
  CLI::Option* folder_option =
      put_app->add_option("--folder", *folder, "target folder on the handset, /X/Y");
  CLI::Option* category_option =
      put_app->add_option("--category", *category, "upload into this category's folder instead");
  // `--mime` and `--folder` each require the other, and both exclude `--category`. That leaves
  // MIME with folder, category alone, or none, and the last case is caught in the callback.
  mime_option->needs(folder_option);
  folder_option->needs(mime_option);
  folder_option->excludes(category_option);
  mime_option->excludes(category_option);
  AddStorageOption(put_app, storage.get());
  put_app->add_flag("--new-list", plan->new_list_once,
                    "start a new install list with the first file");
  put_app->footer(
      "Give --mime TYPE with --folder /X/Y (the folder's tree is created from its second "
      "level down), or --category C. Commit the install list with `pcsync commit-install`.");
  // The folder option is captured so the callback can see whether it was given, through its count.
  put_app->callback([&options, plan, mime, folder, category, storage, folder_option] {
    UploadPlan p = *plan;
    // Every `put-app` upload uses the folder form, whichever way the target is named.
    p.folder_form = true;
    p.begin.storage_index = static_cast<uint16_t>(*storage);
    if (folder_option->count() > 0) {
      // In the folder form, the MIME type travels in the plan's category field, next to the folder
      // path.
      p.begin.category = *mime;
      p.begin.folder = *folder;
    } else if (!category->empty()) {
      p.begin.category = *category;
    } else {
      PrintError("give --mime TYPE with --folder /X/Y, or --category C");
      throw CLI::RuntimeError(kExitUsage);
    }
    int code = RunUploads(options, p);
    if (code != kExitOk) throw CLI::RuntimeError(code);
  });
}

}  // namespace pcsync
