// wftool pdf-scan FILE: the text scan of a PDF (page count, pages with text, words, whether it
// is taken for a scanned script) as compact JSON.
#include <cstdio>

#include "app/pdf/text/pdf_text_scan.hpp"
#include "common/json/record_codec.hpp"
#include "tools/cli/command_registry.hpp"

namespace {

tools::Subcommand pdf_scan_command{
    "pdf-scan", "FILE  print the text scan of a PDF as JSON", [](const std::vector<std::string>& args) -> int {
      if (args.size() != 1) {
        std::fprintf(stderr, "usage: wftool pdf-scan FILE\n");
        return 2;
      }
      std::string bytes;
      if (!tools::read_file(args[0], bytes)) {
        std::fprintf(stderr, "cannot read %s\n", args[0].c_str());
        return 1;
      }
      const auto scan = wrenfold::scan_pdf_text({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, nullptr);
      if (!scan) {
        std::fprintf(stderr, "%s\n", scan.error().c_str());
        return 1;
      }
      std::printf("%s\n", wrenfold::json::write_json_text(*scan).c_str());
      return 0;
    }};

}  // namespace
