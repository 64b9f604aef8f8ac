/*
 * Keeps one PDF loaded between calls: parse opens it and counts its objects, the walk and
 * stored_data read from it, replace_image edits the loaded document in place, and save writes the
 * current state to new bytes. Edits add up until save, and the input bytes stay as they were.
 * Library calls run inside try blocks that turn a std::exception into the caller's error text and
 * a null or false result.
 */
#include "app/pdf/optimization/qpdf_object_model.hpp"

#include <exception>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace wrenfold {

namespace {

bool direct_name(QPDFObjectHandle value, const char* a, const char* b = nullptr) {
  // The reference test comes first because isName would resolve the reference. An array such as
  // [/DCTDecode] fails too, as it is not itself a name.
  if (value.isIndirect() || !value.isName()) return false;
  const std::string name = value.getName();
  return name == a || (b && name == b);
}

bool direct_dimension(QPDFObjectHandle value, std::uint32_t& out) {
  if (value.isIndirect() || !value.isInteger()) return false;
  const long long v = value.getIntValue();
  // Tested before the cast, so 4294967296 is refused instead of wrapping to 0; on failure `out`
  // keeps its value.
  if (v < 0 || v > 0xFFFFFFFFLL) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

PdfObjectFacts facts_of(QPDFObjectHandle object) {
  PdfObjectFacts facts;
  const QPDFObjGen id = object.getObjGen();
  facts.number = static_cast<std::uint32_t>(id.getObj());
  facts.generation = static_cast<std::uint16_t>(id.getGen());
  facts.is_stream = object.isStream();
  if (!facts.is_stream) return facts;
  QPDFObjectHandle dict = object.getDict();
  facts.is_image = direct_name(dict.getKey("/Subtype"), "/Image");
  // A bad /Width stops before /Height is read. A good /Width with a bad /Height leaves width
  // filled in, so the sizes mean something only when has_dimensions is true.
  facts.has_dimensions =
      direct_dimension(dict.getKey("/Width"), facts.width) && direct_dimension(dict.getKey("/Height"), facts.height);
  facts.is_dct = direct_name(dict.getKey("/Filter"), "/DCTDecode");
  facts.is_rgb_or_grey = direct_name(dict.getKey("/ColorSpace"), "/DeviceRGB", "/DeviceGray");
  facts.has_extras = dict.hasKey("/Decode") || dict.hasKey("/Mask") || dict.hasKey("/SMask");
  return facts;
}

SharedBytes copy_of(const Buffer& buffer) {
  const unsigned char* data = const_cast<Buffer&>(buffer).getBuffer();
  return std::make_shared<const std::vector<std::uint8_t>>(data, data + buffer.getSize());
}

}  // namespace

// Defined here, where QPDF is a complete type: the header only declares it, and unique_ptr needs
// the full type to delete it.
QpdfObjectModel::~QpdfObjectModel() = default;

std::unique_ptr<QpdfObjectModel> QpdfObjectModel::parse(SharedBytes bytes, std::string& error) {
  std::unique_ptr<QpdfObjectModel> model(new QpdfObjectModel);
  // Stored before parsing, and the pointer below is taken from this member, so the memory lives as
  // long as the document. input_ is declared before document_ and so is destroyed after it.
  model->input_ = std::move(bytes);
  try {
    model->document_ = std::make_unique<QPDF>();
    model->document_->setSuppressWarnings(true);
    model->document_->processMemoryFile("script.pdf", reinterpret_cast<const char*>(model->input_->data()),
                                        model->input_->size());
    model->object_count_ = model->document_->getAllObjects().size();
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
  return model;
}

bool QpdfObjectModel::for_each_object(const std::function<bool(const PdfObjectFacts&)>& visit, std::string& error) {
  try {
    // A visitor that stops early still gives true; false is kept for exceptions, including a
    // std::exception thrown by the visitor itself.
    for (auto& object : document_->getAllObjects())
      if (!visit(facts_of(object))) break;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

SharedBytes QpdfObjectModel::stored_data(std::uint32_t number, std::uint16_t generation, std::string& error) {
  try {
    QPDFObjectHandle object = document_->getObject(static_cast<int>(number), generation);
    if (!object.isStream()) return nullptr;
    return copy_of(*object.getRawStreamData());
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

bool QpdfObjectModel::replace_image(std::uint32_t number, std::uint16_t generation,
                                    const std::vector<std::uint8_t>& jpeg, std::uint32_t width, std::uint32_t height,
                                    bool grey, std::string& error) {
  try {
    QPDFObjectHandle object = document_->getObject(static_cast<int>(number), generation);
    if (!object.isStream()) return false;
    // The stream shares this buffer, so the JPEG is copied and the caller's vector need not
    // outlive the call.
    auto data = std::make_shared<Buffer>(jpeg.size());
    std::copy(jpeg.begin(), jpeg.end(), data->getBuffer());
    // The stream's /Length follows the new data; the other entries stay unless set here.
    object.replaceStreamData(data, QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
    QPDFObjectHandle dict = object.getDict();
    // The dictionary must describe the new JPEG; with the old size or colour space left in,
    // readers would misread the image.
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(grey ? "/DeviceGray" : "/DeviceRGB"));
    dict.replaceKey("/Filter", QPDFObjectHandle::newName("/DCTDecode"));
    // Any decode parameters belonged to the replaced data.
    dict.removeKey("/DecodeParms");
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

SharedBytes QpdfObjectModel::save(std::string& error) {
  try {
    QPDFWriter writer(*document_);
    writer.setOutputMemory();
    writer.setObjectStreamMode(qpdf_o_generate);
    // Without this the writer drops objects that cannot be reached from the trailer.
    writer.setPreserveUnreferencedObjects(true);
    writer.setMinimumPDFVersion("1.5");
    writer.write();
    return copy_of(*writer.getBufferSharedPointer());
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

std::vector<std::pair<std::uint32_t, std::uint16_t>> QpdfObjectModel::object_ids(std::string& error) {
  std::vector<std::pair<std::uint32_t, std::uint16_t>> ids;
  // If the library fails, the list may be empty or short, so `error` is what tells a complete
  // list.
  for_each_object(
      [&](const PdfObjectFacts& facts) {
        ids.emplace_back(facts.number, facts.generation);
        return true;
      },
      error);
  return ids;
}

}  // namespace wrenfold
