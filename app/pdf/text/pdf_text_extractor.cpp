/*
 * Opens a PDF with poppler from a private copy of the bytes and turns its page layout into lines
 * of words in PDF user space. Opening sets up poppler's global state once, builds the document,
 * and returns either it or a text for poppler's error code. Each page query then looks its page up
 * afresh and keeps no results. The text walk and the height range share one Frame calculation, so
 * word positions and page edges agree.
 */
#include "app/pdf/text/pdf_text_extractor.hpp"

#include "common/unicode/utf8.hpp"

#include <memory>
#include <mutex>

#include <poppler/GlobalParams.h>
#include <poppler/PDFDoc.h>
#include <poppler/Page.h>
#include <poppler/Stream.h>
#include <poppler/TextOutputDev.h>
#include <poppler/goo/GooString.h>

namespace wrenfold {

namespace {

void init_poppler() {
  // globalParams belongs to the whole process, so it is set exactly once even when several threads
  // open their first document together.
  static std::once_flag once;
  std::call_once(once, [] {
    globalParams = std::make_unique<GlobalParams>();
    // Broken files are reported through the result texts, not on standard error.
    setErrorCallback([](ErrorCategory, Goffset, const char*) {});
  });
}

std::string error_text(int code) {
  switch (code) {
    case errOpenFile: return "the document could not be opened";
    case errBadCatalog: return "the document's catalog is broken";
    case errDamaged: return "the document is damaged";
    case errEncrypted: return "the document is encrypted";
    default: return "the document could not be read (error " + std::to_string(code) + ")";
  }
}

std::string word_text(const TextWord& word) {
  std::string text;
  for (int k = 0; k < word.getLength(); ++k) unicode::append_utf8(text, static_cast<char32_t>(*word.getChar(k)));
  return text;
}

// Poppler lays the page out from the crop box's top-left corner, y down; a page turned a
// quarter lays out from 0 with width and height swapped.
struct Frame {
  double origin_x, origin_y, height;
};

Frame frame_of(Page& page) {
  const PDFRectangle* crop = page.getCropBox();
  // True for 90 and 270 degrees, not for 180. A crop box of 595 x 842 turned by 90 gives origin 0,
  // 0 and height 595.
  const bool turned = page.getRotate() % 180 != 0;
  return Frame{turned ? 0 : crop->x1, turned ? 0 : crop->y1, turned ? crop->x2 - crop->x1 : crop->y2 - crop->y1};
}

class PopplerTextDocument final : public PdfTextDocument {
 public:
  PopplerTextDocument(std::vector<char> bytes) : bytes_(std::move(bytes)) {
    // The PDFDoc takes over the stream, but MemStream only points into bytes_. That vector must be
    // filled before this line and never resized; declared before doc_, it is also destroyed after
    // it.
    auto* stream = new MemStream(bytes_.data(), 0, static_cast<Goffset>(bytes_.size()), Object(objNull));
    doc_ = std::make_unique<PDFDoc>(stream);
  }
  bool ok() const { return doc_->isOk(); }
  int error_code() const { return doc_->getErrorCode(); }

  base::Result<std::size_t, std::string> page_count() const override {
    const int pages = doc_->getNumPages();
    // Zero pages is a success here; check_readable_pdf refuses that case itself.
    if (pages < 0) return base::Err(std::string("the page tree is broken"));
    return static_cast<std::size_t>(pages);
  }

  base::Result<std::pair<double, double>, std::string> page_height_range(std::size_t index) const override {
    // Poppler counts pages from 1, callers from 0.
    const int number = static_cast<int>(index) + 1;
    Page* page = doc_->getPage(number);
    if (!page) return base::Err("page " + std::to_string(number) + " is missing");
    const Frame frame = frame_of(*page);
    return std::pair{frame.origin_y, frame.origin_y + frame.height};
  }

  base::Result<std::vector<TextLineWords>, std::string> page_lines(std::size_t index) const override {
    const int number = static_cast<int>(index) + 1;
    Page* page = doc_->getPage(number);
    if (!page) return base::Err("page " + std::to_string(number) + " is missing");
    // With no file name the device keeps the text in memory for takeText, and raw order is off so
    // that poppler arranges it in reading order.
    TextOutputDev device(nullptr, false, 0, false, false);
    if (!device.isOk()) return base::Err(std::string("the text extractor could not start"));
    // At 72 dpi one layout unit is one PDF point, so no scaling is needed. The crop box is used
    // and not the media box, which matches frame_of.
    doc_->displayPage(&device, number, 72, 72, 0, false, true, false);
    // takeText hands over a counted reference, released through decRefCnt. The words belong to
    // this page, so all that is needed is copied out before it goes.
    std::unique_ptr<TextPage, void (*)(TextPage*)> text(device.takeText(), [](TextPage* t) { t->decRefCnt(); });
    const Frame frame = frame_of(*page);
    const double origin_x = frame.origin_x;
    // Turns y over: with origin 0 and height 842, 100 down from the top becomes 742 up from the
    // bottom.
    auto up = [&frame](double y_down) { return frame.origin_y + frame.height - y_down; };
    std::vector<TextLineWords> lines;
    for (const TextFlow* flow = text->getFlows(); flow; flow = flow->getNext())
      for (const TextBlock* block = flow->getBlocks(); block; block = block->getNext())
        for (const TextLine* line = block->getLines(); line; line = line->getNext()) {
          TextLineWords words;
          for (const TextWord* word = line->getWords(); word; word = word->getNext()) {
            double x_min, y_min, x_max, y_max;
            word->getBBox(&x_min, &y_min, &x_max, &y_max);
            // The larger downward value is the lower edge, so up(y_max) is the bottom of the box.
            TextWordBox box{word_text(*word), origin_x + x_min, up(y_max), x_max - x_min, y_max - y_min, {}};
            // Horizontal text: poppler builds a word from characters on one baseline, and each
            // character box spans the font's ascent and descent. Vertical text has its baseline
            // along x, so its words keep only their boxes.
            if (word->getRotation() % 2 == 0) {
              const double baseline = up(word->getBaseline());
              for (int k = 0; k < word->getLength(); ++k) {
                double cx0, cy0, cx1, cy1;
                word->getCharBBox(k, &cx0, &cy0, &cx1, &cy1);
                // With the baseline at 700 and edges at 709 and 697, the offsets are 9 and -3. All
                // characters of a word get the same baseline.
                box.characters.push_back(TextCharacter{baseline, up(cy0) - baseline, up(cy1) - baseline});
              }
            }
            words.push_back(std::move(box));
          }
          lines.push_back(std::move(words));
        }
    return lines;
  }

 private:
  std::vector<char> bytes_;  // the stream reads from these for the document's whole life
  std::unique_ptr<PDFDoc> doc_;
};

}  // namespace

base::Result<std::unique_ptr<PdfTextDocument>, std::string> PdfTextDocument::open(std::span<const std::uint8_t> bytes) {
  init_poppler();
  // The bytes are copied, so the caller's span may end once open returns.
  auto doc = std::make_unique<PopplerTextDocument>(std::vector<char>(bytes.begin(), bytes.end()));
  if (!doc->ok()) return base::Err(error_text(doc->error_code()));
  return std::unique_ptr<PdfTextDocument>(std::move(doc));
}

}  // namespace wrenfold
