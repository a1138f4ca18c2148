/*
 * Converts text between the handset's code page, UTF-16 and UTF-8 by passing byte buffers to
 * iconv. Each public function picks a pair of charset names and gets a descriptor from a
 * per-thread cache. It then runs either ConvertBounded, which fills a caller's fixed buffer, or
 * ConvertAll, which grows a std::string until all input is consumed. UTF-16 results travel as raw
 * bytes that are reinterpreted as char16_t. The handset charset is looked up on every call, so a
 * reloaded device profile applies to the next conversion.
 */
#include "platform/code_page.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "platform/handset_root.h"

namespace platform {
namespace {

// Naming the byte order makes iconv write and read exactly the byte layout that char16_t has in
// this process's memory.
constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr const char* kUtf8 = "UTF-8";

// iconv descriptors carry conversion state, so each thread keeps its own, opened on first use
// and closed when the thread ends.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (auto& [key, cd] : converters_) iconv_close(cd);
  }

  // A descriptor reset to its initial state, or nullopt when iconv knows no such conversion.
  iconv_t Get(const std::string& from, const std::string& to) {
    // Descriptors are cached per (from, to) pair. When iconv_open fails, its (iconv_t)-1 is
    // returned without being cached, so a later call tries to open the pair again.
    auto key = std::make_pair(from, to);
    auto it = converters_.find(key);
    if (it == converters_.end()) {
      iconv_t cd = iconv_open(to.c_str(), from.c_str());
      if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
      it = converters_.emplace(std::move(key), cd).first;
    }
    // An iconv call with all null arguments returns the descriptor to its initial shift state, so
    // leftovers from an earlier conversion on this thread cannot affect this one.
    iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }

 private:
  std::map<std::pair<std::string, std::string>, iconv_t> converters_;
};

bool Failed(iconv_t cd) { return cd == reinterpret_cast<iconv_t>(-1); }

iconv_t Converter(const std::string& from, const std::string& to) {
  thread_local ConverterCache cache;
  return cache.Get(from, to);
}

// Tools on the PC side convert without a handset: they get the default code page, silently.
std::string HandsetCharset() {
  const DeviceProfile* profile = nullptr;
  CurrentDevice(&profile, nullptr);
  return CodePageCharset(profile->code_page);
}

// Converts into out[0, capacity) bytes. iconv only ever writes whole characters, so a conversion
// that runs out of room stops at a character boundary.
Result ConvertBounded(const std::string& from, const std::string& to, const char* in,
                      size_t in_bytes, char* out, size_t capacity, size_t* written) {
  *written = 0;
  iconv_t cd = Converter(from, to);
  if (Failed(cd)) return Result::kInvalid;
  char* in_ptr = const_cast<char*>(in);
  char* out_ptr = out;
  size_t out_left = capacity;
  Result result = Result::kOk;
  // The first call converts the input; the second, with no input, writes any bytes needed to close
  // a shift state. E2BIG from either call means the buffer filled, and any other error means bad
  // input. In every case *written counts what was produced.
  if (iconv(cd, &in_ptr, &in_bytes, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
    result = errno == E2BIG ? Result::kTruncated : Result::kInvalid;
  } else if (iconv(cd, nullptr, nullptr, &out_ptr, &out_left) == static_cast<size_t>(-1)) {
    result = errno == E2BIG ? Result::kTruncated : Result::kInvalid;
  }
  *written = static_cast<size_t>(out_ptr - out);
  return result;
}

// Converts all of the input, growing the output as needed.
Result ConvertAll(const std::string& from, const std::string& to, const char* in, size_t in_bytes,
                  std::string* out) {
  out->clear();
  iconv_t cd = Converter(from, to);
  if (Failed(cd)) return Result::kInvalid;
  char* in_ptr = const_cast<char*>(in);
  bool flushing = false;
  for (;;) {
    size_t used = out->size();
    // Each pass adds room for twice the unconverted input plus 16 bytes, since iconv lowers
    // in_bytes as it consumes. For example, 14 input bytes give 44 bytes of room on the first
    // pass.
    out->resize(used + in_bytes * 2 + 16);
    char* out_ptr = out->data() + used;
    size_t out_left = out->size() - used;
    size_t rc = flushing ? iconv(cd, nullptr, nullptr, &out_ptr, &out_left)
                         : iconv(cd, &in_ptr, &in_bytes, &out_ptr, &out_left);
    // errno is captured at once, before the resize runs.
    int error = errno;
    out->resize(static_cast<size_t>(out_ptr - out->data()));
    // Success on the converting pass switches to a single flushing pass. E2BIG on either pass
    // loops back to add room and carry on where iconv stopped.
    if (rc != static_cast<size_t>(-1)) {
      if (flushing) return Result::kOk;
      flushing = true;
    } else if (error != E2BIG) {
      return Result::kInvalid;
    }
  }
}

Result ToUtf16String(const std::string& from, std::string_view text, std::u16string* out) {
  std::string bytes;
  Result r = ConvertAll(from, kUtf16, text.data(), text.size(), &bytes);
  // The bytes are copied into char16_t units rather than cast. After a failure the partial output
  // is still copied, and the error is returned with it.
  out->assign(bytes.size() / sizeof(char16_t), u'\0');
  if (!out->empty()) std::memcpy(out->data(), bytes.data(), out->size() * sizeof(char16_t));
  return r;
}

}  // namespace

std::string CodePageCharset(int code_page) {
  // Only 65001 is special-cased; any other number becomes "CP" followed by its digits. A number
  // iconv does not know fails later, in Converter, as kInvalid.
  if (code_page == 65001) return kUtf8;
  return "CP" + std::to_string(code_page);
}

Result MultiByteToUtf16(std::string_view text, char16_t* out, size_t capacity, size_t* written) {
  size_t bytes = 0;
  // The capacity counts char16_t units and is doubled into bytes, and the bytes written are halved
  // back. A capacity of 3 allows 6 bytes and reports 3 units.
  Result r = ConvertBounded(HandsetCharset(), kUtf16, text.data(), text.size(),
                            reinterpret_cast<char*>(out), capacity * sizeof(char16_t), &bytes);
  *written = bytes / sizeof(char16_t);
  return r;
}

Result Utf16ToMultiByte(std::u16string_view text, char* out, size_t capacity, size_t* written) {
  return ConvertBounded(kUtf16, HandsetCharset(), reinterpret_cast<const char*>(text.data()),
                        text.size() * sizeof(char16_t), out, capacity, written);
}

Result Utf16ToUtf8(std::u16string_view text, std::string* out) {
  return ConvertAll(kUtf16, kUtf8, reinterpret_cast<const char*>(text.data()),
                    text.size() * sizeof(char16_t), out);
}

Result Utf8ToUtf16(std::string_view text, std::u16string* out) {
  return ToUtf16String(kUtf8, text, out);
}

Result MultiByteToUtf16(std::string_view text, std::u16string* out) {
  return ToUtf16String(HandsetCharset(), text, out);
}

Result Utf16ToMultiByte(std::u16string_view text, std::string* out) {
  return ConvertAll(kUtf16, HandsetCharset(), reinterpret_cast<const char*>(text.data()),
                    text.size() * sizeof(char16_t), out);
}

}  // namespace platform
