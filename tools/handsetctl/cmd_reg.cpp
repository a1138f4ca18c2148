// handsetctl reg get|set|delete KEY NAME: one registry value of the handset.
#include <charconv>
#include <cstdio>

#include "platform/code_page.h"
#include "platform/handset_root.h"
#include "platform/registry.h"
#include "tools/handsetctl/commands.h"

namespace handsetctl {
namespace {

// One instance serves get, set and delete. text and dword are read only by set, and dword stays a
// string so ParseNumber can accept decimal or 0x hex.
struct RegOptions {
  std::string key;
  std::string name;
  std::string text;
  std::string dword;
};

std::string Where(const RegOptions& o) {
  return platform::RegistryFile() + ": value \"" + o.name + "\" under " + o.key;
}

// Splits the KEY argument into its root and path. A key that cannot be parsed exits with
// kExitUsage.
bool ParseKey(CommandContext& context, const RegOptions& o, platform::RegistryRoot* root,
              std::string* key) {
  if (platform::ParseRegistryPath(o.key, root, key)) return true;
  Fail(context, kExitUsage,
       "\"" + o.key + "\" is not a registry key (write HKEY_LOCAL_MACHINE\\Path or HKLM\\Path)");
  return false;
}

// Tries the value as a dword first, and as text only when the number read returns kInvalid. Text
// is printed as UTF-8. If the text read also returns kInvalid, the value is reported as neither
// type. Any other result, such as kNotFound, is reported by its ResultName.
void Get(CommandContext& context, const RegOptions& o) {
  platform::RegistryRoot root;
  std::string key;
  // The key is checked before UseHandset, so a malformed key fails with kExitUsage even when no
  // handset is usable.
  if (!ParseKey(context, o, &root, &key) || !UseHandset(context)) return;
  uint32_t number = 0;
  platform::Result r = platform::ReadRegistryNumber(root, key, o.name, &number);
  if (r == platform::Result::kOk) {
    std::printf("%u\n", number);
    return;
  }
  std::u16string text;
  // Only kInvalid leads to the text read. A not-found or other failure skips it and falls through
  // to the error branches with r unchanged.
  if (r == platform::Result::kInvalid) r = platform::ReadRegistryText(root, key, o.name, &text);
  std::string utf8;
  if (r == platform::Result::kOk) r = platform::Utf16ToUtf8(text, &utf8);
  if (r == platform::Result::kOk) {
    std::printf("%s\n", utf8.c_str());
  } else if (r == platform::Result::kInvalid) {
    Fail(context, kExitFailed, Where(o) + " is neither text nor a dword");
  } else {
    Fail(context, kExitFailed, Where(o) + ": " + platform::ResultName(r));
  }
}

// is_number selects the dword path. Both kinds of input are checked before UseHandset, so bad
// arguments exit with kExitUsage before the handset is touched.
void Set(CommandContext& context, const RegOptions& o, bool is_number) {
  platform::RegistryRoot root;
  std::string key;
  if (!ParseKey(context, o, &root, &key)) return;
  uint32_t number = 0;
  std::u16string text;
  // The number goes into a uint32_t, which is why the message gives the range 0 to 4294967295.
  if (is_number && !ParseNumber(o.dword, &number)) {
    Fail(context, kExitUsage,
         "--dword wants a number from 0 to 4294967295 (or 0x hex), got \"" + o.dword + "\"");
    return;
  }
  if (!is_number && platform::Utf8ToUtf16(o.text, &text) != platform::Result::kOk) {
    Fail(context, kExitUsage, "--text is not UTF-8 text");
    return;
  }
  if (!UseHandset(context)) return;
  platform::Result r = is_number ? platform::WriteRegistryNumber(root, key, o.name, number)
                                 : platform::WriteRegistryText(root, key, o.name, text);
  if (r != platform::Result::kOk) {
    Fail(context, kExitFailed, Where(o) + " cannot be written: " + platform::ResultName(r));
  }
}

void Delete(CommandContext& context, const RegOptions& o) {
  platform::RegistryRoot root;
  std::string key;
  if (!ParseKey(context, o, &root, &key) || !UseHandset(context)) return;
  platform::Result r = platform::DeleteRegistryValue(root, key, o.name);
  if (r != platform::Result::kOk)
    Fail(context, kExitFailed, Where(o) + ": " + platform::ResultName(r));
}

// Binds KEY and NAME to the same shared fields for each subcommand it is given.
CLI::App* AddKeyAndName(CLI::App* cmd, RegOptions& o) {
  cmd->add_option("KEY", o.key, "the key, as HKEY_LOCAL_MACHINE\\HARDWARE or HKLM\\HARDWARE")
      ->required();
  cmd->add_option("NAME", o.name, "the value name (\"\" or @ for the default value)")->required();
  return cmd;
}

}  // namespace

void AddRegCommand(CLI::App& app, CommandContext& context) {
  auto o = std::make_shared<RegOptions>();
  CLI::App* reg = app.add_subcommand("reg", "read and change the handset's registry values");
  // Exactly one of get, set or delete must follow; a bare "reg" is a parse error.
  reg->require_subcommand(1);

  CLI::App* get = AddKeyAndName(
      reg->add_subcommand("get", "print a value: text as it is, a dword in decimal"), *o);
  get->callback([&context, o] { Get(context, *o); });

  CLI::App* set =
      AddKeyAndName(reg->add_subcommand("set", "write a value, creating its key when missing"), *o);
  CLI::Option* text = set->add_option("--text", o->text, "a text value");
  CLI::Option* dword = set->add_option("--dword", o->dword, "a dword value (decimal or 0x hex)");
  // Setting the exclusion in both directions makes the parser reject --text and --dword given
  // together.
  text->excludes(dword);
  dword->excludes(text);
  set->callback([&context, o, dword, text] {
    // The parser does not require either option, so the case where neither is given is caught
    // here.
    if (dword->count() == 0 && text->count() == 0) {
      Fail(context, kExitUsage, "reg set wants --text T or --dword N");
      return;
    }
    Set(context, *o, dword->count() > 0);
  });

  CLI::App* del = AddKeyAndName(reg->add_subcommand("delete", "delete a value"), *o);
  del->callback([&context, o] { Delete(context, *o); });
}

}  // namespace handsetctl
