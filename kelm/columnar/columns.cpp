// Column codecs (see columns.hpp).
//
// The whole-column readers take a bound on the values they will produce and refuse a column
// that holds more ("column holds more values than allowed"): a run count may stand for up to a
// billion values in a few bytes, and expanding one from a forged block would allocate gigabytes
// before anything else is checked. The block reader passes the number of op rows, which no
// column of a sound block exceeds.
#include "kelm/columnar/columns.hpp"

#include <algorithm>
#include <limits>

namespace kelm {

namespace {

// C++ has no 128-bit literals, so the maximum is made from all ones shifted right by one. The
// minimum is -max - 1 because its magnitude does not fit the signed type.
constexpr i128 kI128Max = static_cast<i128>(~u128(0) >> 1);
constexpr i128 kI128Min = -kI128Max - 1;
const char kBadValue[] = "Invalid column value";

// Signed overflow is undefined, so the limit is tested before subtracting. The tests themselves
// cannot overflow, since b moves each limit inwards: for a = max and b = -1, a exceeds max - 1 and
// the result stays at max.
i128 saturating_sub(i128 a, i128 b) {
  if (b < 0 && a > kI128Max + b) return kI128Max;
  if (b > 0 && a < kI128Min + b) return kI128Min;
  return a - b;
}
i128 i128_saturating_add(i128 a, i128 b) {
  if (b > 0 && a > kI128Max - b) return kI128Max;
  if (b < 0 && a < kI128Min - b) return kI128Min;
  return a + b;
}

std::string fewer_than(std::size_t n) { return "The elements of decoder is less than n(" + std::to_string(n) + ")"; }

// Whether a LEB128 number that failed to read simply ran out of bytes (as opposed to being too
// long or too large).
bool ran_out(BytesView rest, std::size_t max_len) {
  // True only if each remaining byte has its continuation bit set and there are fewer than max_len
  // of them. With max_len 10, no bytes or nine 0x80 bytes ran out, while ten are too long.
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (i + 1 >= max_len) return false;
    if ((rest[i] & 0x80) == 0) return false;
  }
  return true;
}

}  // namespace

std::string i128_to_string(i128 v) {
  if (v == 0) return "0";
  bool negative = v < 0;
  // Negating in the unsigned type also works for the smallest i128, whose magnitude 2^127 has no
  // signed counterpart.
  u128 magnitude = negative ? u128(0) - static_cast<u128>(v) : static_cast<u128>(v);
  std::string digits;
  while (magnitude) {
    // Digits come out lowest first and the sign goes last, so the reversal puts all in order: -305
    // is collected as "503-".
    digits.push_back(static_cast<char>('0' + int(magnitude % 10)));
    magnitude /= 10;
  }
  if (negative) digits.push_back('-');
  std::reverse(digits.begin(), digits.end());
  return digits;
}

void write_uleb128_u128(Bytes& out, u128 v) {
  // Counts the 7-bit groups first so that the buffer grows at most once. 300 needs two and is
  // written as 0xAC 0x02.
  std::size_t len = 1;
  for (u128 rest = v >> 7; rest; rest >>= 7) ++len;
  reserve_more(out, len);
  do {
    std::uint8_t byte = static_cast<std::uint8_t>(v & 0x7f);
    v >>= 7;
    if (v) byte |= 0x80;
    out.push_back(byte);
  } while (v);
}

std::optional<u128> read_uleb128_u128(ByteReader& in) {
  // Works on a view and skips only after a complete number, so a failed read leaves the reader
  // where it was.
  BytesView rest = in.rest();
  u128 value = 0;
  for (std::size_t i = 0; i < 19; ++i) {
    if (i >= rest.size()) return std::nullopt;
    std::uint8_t byte = rest[i];
    // Eighteen bytes hold 126 bits, so the nineteenth may add only two. The limit also excludes a
    // continuation bit there, hence no twentieth byte.
    if (i == 18 && byte > 3) return std::nullopt;
    value |= u128(byte & 0x7f) << (7 * i);
    if (!(byte & 0x80)) {
      in.skip(i + 1);
      return value;
    }
  }
  return std::nullopt;
}

// A positive count announces a run, with its value written once: a run of five starts with
// zigzag(5) = 10.
template <class T>
void RleEncoder<T>::write_run(T v, std::int64_t count) {
  write_uleb128(out_, zigzag64(count));
  ColumnValue<T>::write(out_, v);
}

// A negative count announces that many separate values: three of them start with zigzag(-3) = 5.
// The buffer is emptied for the next group.
template <class T>
void RleEncoder<T>::write_literal() {
  write_uleb128(out_, zigzag64(-static_cast<std::int64_t>(literal_.size())));
  for (const T& v : literal_) ColumnValue<T>::write(out_, v);
  literal_.clear();
}

// value_ holds the newest value, or the run's value, and has not been written yet; literal_ holds
// the unequal values before it. Appending 5 5 5 8 9 9 writes a run of three 5s when 8 arrives,
// then the literal group [8] when the second 9 arrives, and leaves a run of two 9s for finish().
template <class T>
void RleEncoder<T>::append(T v) {
  switch (state_) {
    case State::Empty:
      value_ = v;
      state_ = State::Lone;
      break;
    case State::Lone:
      if (v == value_) {
        count_ = 2;
        state_ = State::Run;
      } else {
        literal_.assign(1, value_);
        value_ = v;
        state_ = State::Literal;
      }
      break;
    case State::Run:
      if (v == value_) {
        ++count_;
      } else {
        write_run(value_, count_);
        value_ = v;
        state_ = State::Lone;
      }
      break;
    case State::Literal:
      if (v == value_) {
        // The pending value is not in literal_ yet, so the group is written without it and it
        // opens the run. literal_ holds at least one value in this state, so no zero count is
        // written.
        write_literal();
        count_ = 2;
        state_ = State::Run;
      } else {
        literal_.push_back(value_);
        value_ = v;
      }
      break;
  }
}

// Writes whatever append still holds back; without this call the last group is lost. Afterwards
// the state is Empty and the buffer cleared, so the encoder can begin another column.
template <class T>
Bytes RleEncoder<T>::finish() {
  switch (state_) {
    case State::Empty: break;
    case State::Lone:  // a literal group of one
      write_uleb128(out_, zigzag64(-1));
      ColumnValue<T>::write(out_, value_);
      break;
    case State::Run: write_run(value_, count_); break;
    case State::Literal:
      literal_.push_back(value_);
      write_literal();
      break;
  }
  state_ = State::Empty;
  Bytes out = std::move(out_);
  out_.clear();
  return out;
}

// Called once both the run and the literal group are used up. It reads the next count and returns
// false where the column ends, as far as the given ColumnEnd treats a failed read as an end.
template <class T>
base::Result<bool, std::string> RleDecoder<T>::next_segment(ColumnEnd end) {
  // Kept from before the read because ran_out has to look at the bytes where the count begins. Ten
  // bytes is the longest LEB128 form of a 64-bit number.
  BytesView before = in_.rest();
  auto raw = in_.read_uleb128_u64();
  if (!raw) {
    // Strict readers report the shortfall; whole-column readers stop; one-at-a-time readers stop
    // only where the column's bytes run out.
    if (end != ColumnEnd::OneAtATime || ran_out(before, 10)) return false;
    return base::Err(std::string("Invalid count: malformed number"));
  }
  std::int64_t count = unzigzag64(*raw);
  // A group of zero values would leave both counters at 0, whereas the callers rely on a
  // successful segment to supply at least one value.
  if (count == 0) return base::Err(std::string("Invalid count"));
  // The unsigned negation is defined even for the smallest int64. The limit check has to come
  // before -count below, which would overflow for that value.
  std::uint64_t magnitude = count < 0 ? std::uint64_t(0) - std::uint64_t(count) : std::uint64_t(count);
  if (magnitude > std::uint64_t(kMaxRleCount)) {
    return base::Err("decode Rle count is too large : " + std::to_string(magnitude));
  }
  if (count > 0) {
    // A run's value is read here and repeated from memory; literal values stay in the input and
    // are read one by one as they are asked for.
    auto v = ColumnValue<T>::read(in_);
    if (!v) return base::Err(std::string(kBadValue));
    run_value_ = *v;
    run_left_ = count;
  } else {
    literal_left_ = -count;
  }
  return true;
}

template <class T>
base::Result<std::optional<T>, std::string> RleDecoder<T>::next(ColumnEnd end) {
  if (run_left_ == 0 && literal_left_ == 0) {
    WF_TRY(bool more, next_segment(end));
    if (!more) return std::optional<T>();
  }
  if (run_left_ > 0) {
    --run_left_;
    return std::optional<T>(run_value_);
  }
  // Inside a literal group the count has promised this value, so missing bytes are an error here
  // and not the end of the column.
  auto v = ColumnValue<T>::read(in_);
  if (!v) return base::Err(std::string(kBadValue));
  --literal_left_;
  return std::optional<T>(*v);
}

// Returns exactly n values or an error. A group may span calls: after take(4) on a run of ten,
// run_left_ keeps six for the next call.
template <class T>
base::Result<std::vector<T>, std::string> RleDecoder<T>::take(std::size_t n) {
  std::vector<T> out;
  // n comes from the caller; the reservation is capped and grows only with decoded values.
  out.reserve(std::min<std::size_t>(n, 4096));
  while (out.size() < n) {
    if (run_left_ == 0 && literal_left_ == 0) {
      WF_TRY(bool more, next_segment(ColumnEnd::Strict));
      if (!more) return base::Err(fewer_than(n));
    }
    if (run_left_ > 0) {
      std::size_t k = static_cast<std::size_t>(std::min<std::int64_t>(run_left_, std::int64_t(n - out.size())));
      out.insert(out.end(), k, run_value_);
      run_left_ -= static_cast<std::int64_t>(k);
    } else {
      auto v = ColumnValue<T>::read(in_);
      if (!v) return base::Err(std::string(kBadValue));
      out.push_back(*v);
      --literal_left_;
    }
  }
  return out;
}

template <class T>
base::Result<std::vector<T>, std::string> RleDecoder<T>::read_all(std::size_t max_values) {
  std::vector<T> out;
  while (true) {
    // Covers literal groups, which grow by one value per pass: with a limit of 2, a third literal
    // is stored and then refused here. It also ensures that the subtraction below cannot wrap.
    if (out.size() > max_values) return base::Err(std::string("column holds more values than allowed"));
    if (run_left_ == 0 && literal_left_ == 0) {
      WF_TRY(bool more, next_segment(ColumnEnd::Whole));
      if (!more) return out;
    }
    if (run_left_ > 0) {
      // Compared before the insert, so an oversized run is refused without being expanded.
      if (std::uint64_t(run_left_) > max_values - out.size()) {
        return base::Err(std::string("column holds more values than allowed"));
      }
      out.insert(out.end(), static_cast<std::size_t>(run_left_), run_value_);
      run_left_ = 0;
    } else {
      auto v = ColumnValue<T>::read(in_);
      if (!v) return base::Err(std::string(kBadValue));
      out.push_back(*v);
      --literal_left_;
    }
  }
}

// The template bodies are in this source file, so a value type used elsewhere needs its
// instantiation here, or linking fails.
template class RleEncoder<std::uint8_t>;
template class RleEncoder<std::uint32_t>;
template class RleEncoder<std::uint64_t>;
template class RleEncoder<i128>;
template class RleDecoder<std::uint8_t>;
template class RleDecoder<std::uint32_t>;
template class RleDecoder<std::uint64_t>;
template class RleDecoder<i128>;

// Stores differences so that even steps turn into runs: with previous_ at 0, the values 10 12 14
// 16 become 10 2 2 2, a literal group of one and a run of three.
void DeltaRleEncoder::append(i128 v) {
  rle_.append(saturating_sub(v, previous_));
  previous_ = v;
}

// The running sum is kept in i128, wide enough to notice a step outside T: for uint32, a sum of 5
// and a delta of -6 give an error naming -1. Saturation keeps extreme deltas from overflowing the
// sum itself.
template <class T>
base::Result<T, std::string> DeltaRleDecoder<T>::convert(i128 delta) {
  sum_ = i128_saturating_add(sum_, delta);
  if (sum_ < static_cast<i128>(std::numeric_limits<T>::min()) || sum_ > static_cast<i128>(std::numeric_limits<T>::max())) {
    return base::Err(i128_to_string(sum_) + " cannot be safely converted from i128");
  }
  return static_cast<T>(sum_);
}

template <class T>
base::Result<std::optional<T>, std::string> DeltaRleDecoder<T>::next_value(ColumnEnd end) {
  WF_TRY(auto delta, rle_.next(end));
  if (!delta) return std::optional<T>();
  WF_TRY(T v, convert(*delta));
  return std::optional<T>(v);
}

template <class T>
base::Result<std::optional<T>, std::string> DeltaRleDecoder<T>::next() {
  return next_value(ColumnEnd::OneAtATime);
}

// Each value of a delta run needs its own sum, so runs are not copied in bulk as in the plain
// decoder. The limit is checked before each push, which stops a huge run at max_values.
template <class T>
base::Result<std::vector<T>, std::string> DeltaRleDecoder<T>::read_all(std::size_t max_values) {
  std::vector<T> out;
  while (true) {
    WF_TRY(auto v, next_value(ColumnEnd::Whole));
    if (!v) return out;
    if (out.size() >= max_values) return base::Err(std::string("column holds more values than allowed"));
    out.push_back(*v);
  }
}

// Fetches all n deltas first and then sums them. sum_ lives on in the decoder, so a following call
// continues from the last value.
template <class T>
base::Result<std::vector<T>, std::string> DeltaRleDecoder<T>::take(std::size_t n) {
  WF_TRY(auto deltas, rle_.take(n));
  std::vector<T> out;
  out.reserve(deltas.size());
  for (i128 d : deltas) {
    WF_TRY(T v, convert(d));
    out.push_back(v);
  }
  return out;
}

template class DeltaRleDecoder<std::uint32_t>;
template class DeltaRleDecoder<std::uint64_t>;
template class DeltaRleDecoder<std::int32_t>;
template class DeltaRleDecoder<std::int64_t>;

// Only run lengths are stored, as the values alternate starting with false. A column that begins
// with true therefore gets an empty false run in front: true true false is written as 0 2 1.
void BoolRleEncoder::append(bool v) {
  if (v == current_) {
    ++count_;
    return;
  }
  write_uleb128(out_, count_);
  current_ = v;
  count_ = 1;
}

// An empty column yields no bytes. current_ returns to false because the first length of a column
// counts false values.
Bytes BoolRleEncoder::finish() {
  if (count_ > 0) write_uleb128(out_, count_);
  count_ = 0;
  current_ = false;
  Bytes out = std::move(out_);
  out_.clear();
  return out;
}

base::Result<std::vector<bool>, std::string> BoolRleDecoder::take(std::size_t n) {
  std::vector<bool> out;
  out.reserve(std::min<std::size_t>(n, 4096));
  while (out.size() < n) {
    // A loop and not a single read, since a length of zero is legal here: it flips the value and
    // supplies nothing, as at the start of a column beginning with true.
    while (left_ == 0) {
      auto len = in_.read_uleb128_u64();
      if (!len) return base::Err(fewer_than(n));
      if (*len > std::uint64_t(kMaxRleCount)) return base::Err("decode Rle count is too large : " + std::to_string(*len));
      value_ = !value_;
      left_ = *len;
    }
    std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(left_, n - out.size()));
    out.insert(out.end(), k, value_);
    left_ -= k;
  }
  return out;
}

// Appends the low count bits, highest first, and splits them where a word fills up: with 4 bits of
// room, a 9-bit code puts its top 4 there and the other 5 at the top of a new word.
void DeltaOfDeltaEncoder::push_bits(std::uint64_t bits, int count) {
  while (count > 0) {
    if (used_in_last_ == 64) {
      words_.push_back(0);
      used_in_last_ = 0;
    }
    int room = 64 - used_in_last_;
    int take = std::min(room, count);
    // Shifting a 64-bit number by 64 is undefined, so a chunk that fills a whole word is taken as
    // it is.
    std::uint64_t chunk = (count == 64 && take == 64) ? bits : (bits >> (count - take)) & ((std::uint64_t(1) << take) - 1);
    words_.back() |= take == 64 ? chunk : chunk << (room - take);
    used_in_last_ += take;
    count -= take;
  }
  any_code_ = true;
}

// The first value is kept apart; later ones are coded by how much the step changes. Values 100 110
// 120 131 have steps 10 10 11 and, with delta_ starting at 0, codes for 10 0 1, taking 9 + 1 + 9
// bits.
base::Result<void, std::string> DeltaOfDeltaEncoder::append(std::int64_t v) {
  if (!first_) {
    first_ = v;
    previous_ = v;
    return {};
  }
  std::int64_t delta, dod;
  // Both checks come before any member changes, so a refused value leaves the encoder as it was.
  if (__builtin_sub_overflow(v, previous_, &delta)) return base::Err(std::string("delta overflow 64 bits"));
  if (__builtin_sub_overflow(delta, delta_, &dod)) return base::Err(std::string("delta of delta overflow 64 bits"));
  previous_ = v;
  delta_ = delta;
  // The number of leading ones selects the payload width, and an added bias makes the payload
  // non-negative. A change of 10 falls in -63 to 64 and is stored as 10 followed by 10 + 63 = 73
  // in seven bits.
  if (dod == 0) push_bits(0, 1);
  else if (dod >= -63 && dod <= 64) push_bits((std::uint64_t(0b10) << 7) | std::uint64_t(dod + 63), 9);
  else if (dod >= -255 && dod <= 256) push_bits((std::uint64_t(0b110) << 9) | std::uint64_t(dod + 255), 12);
  else if (dod >= -2047 && dod <= 2048) push_bits((std::uint64_t(0b1110) << 12) | std::uint64_t(dod + 2047), 16);
  else if (dod >= -1048575 && dod <= 1048576) push_bits((std::uint64_t(0b11110) << 21) | std::uint64_t(dod + 1048575), 26);
  else {
    // Prefix and payload make 69 bits, more than one push_bits call can take.
    push_bits(0b11111, 5);
    push_bits(static_cast<std::uint64_t>(dod), 64);
  }
  return {};
}

// Writes a presence byte, the first value if there is one, the number of bits used in the last
// byte, and then the codes. The bit count lets a reader tell padding from data: 19 bits take three
// bytes, with 3 used in the last.
Bytes DeltaOfDeltaEncoder::finish() {
  Bytes out;
  out.reserve(2 + 10 + 8 * words_.size());
  out.push_back(first_ ? 1 : 0);
  if (first_) write_uleb128(out, zigzag64(*first_));
  if (!any_code_) {
    out.push_back(0);
    return out;
  }
  int used = used_in_last_ % 8;
  out.push_back(static_cast<std::uint8_t>(used == 0 ? 8 : used));
  // Big-endian words keep the bits in the order they were pushed. Only the occupied bytes of the
  // final word follow.
  for (std::size_t i = 0; i + 1 < words_.size(); ++i) write_u64_be(out, words_[i]);
  std::size_t last_bytes = static_cast<std::size_t>((used_in_last_ + 7) / 8);
  for (std::size_t k = 0; k < last_bytes; ++k) out.push_back(static_cast<std::uint8_t>(words_.back() >> (56 - 8 * k)));
  return out;
}

namespace {

// MSB-first bit reader over a byte span.
struct BitReader {
  BytesView bytes;
  std::uint64_t pos = 0;
  std::optional<std::uint64_t> read(int n) {
    // The bounds are checked up front, so a read that fails consumes nothing.
    if (pos + std::uint64_t(n) > std::uint64_t(bytes.size()) * 8) return std::nullopt;
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i, ++pos) v = (v << 1) | ((bytes[pos / 8] >> (7 - pos % 8)) & 1);
    return v;
  }
};


// Shared by the lenient and strict readers; `check` adds the strict rules.
base::Result<std::pair<std::vector<std::int64_t>, std::size_t>, std::string> read_dod(BytesView bytes, std::size_t n,
                                                                                      bool strict) {
  ByteReader in(bytes);
  auto presence = in.read_u8();
  if (!presence || *presence > 1) return base::Err(std::string("Invalid delta-of-delta presence"));
  std::vector<std::int64_t> values;
  values.reserve(std::min<std::size_t>(n + 1, 4096));
  std::int64_t previous = 0, delta = 0;
  if (*presence == 1) {
    auto first = in.read_uleb128_u64();
    if (!first) return base::Err(std::string("Invalid delta-of-delta first value"));
    previous = unzigzag64(*first);
  }
  auto used = in.read_u8();
  if (!used || *used > 8) return base::Err(std::string("Invalid delta-of-delta used bits"));
  if (strict && ((*presence == 1) != (n > 0))) return base::Err(std::string("delta-of-delta presence disagrees"));
  BytesView stream = in.rest();
  // Each value after the first costs at least one bit, so an impossible n is refused before the
  // loop: 17 values need two bytes or more.
  if (n > 0 && std::uint64_t(stream.size()) * 8 < std::uint64_t(n - 1)) {
    return base::Err(std::string("delta-of-delta stream too short"));
  }
  if (n == 0) {
    // No value, no bit stream: a used-bits byte that claims bits is corrupt.
    if (*used != 0) return base::Err(std::string("delta-of-delta used bits disagree"));
    return std::make_pair(std::move(values), in.position() + 0);
  }
  values.push_back(previous);
  BitReader bits{stream};
  // Indexed by the number of leading ones less one. Widths and biases must match those in
  // DeltaOfDeltaEncoder::append.
  static constexpr struct { int prefix; int payload; std::int64_t bias; } kForms[] = {
      {2, 7, 63}, {3, 9, 255}, {4, 12, 2047}, {5, 21, 1048575}};
  for (std::size_t i = 1; i < n; ++i) {
    auto bit = bits.read(1);
    if (!bit) return base::Err(std::string("delta-of-delta stream ends early"));
    std::int64_t dod = 0;
    if (*bit) {
      int ones = 1;
      // A zero ends the prefix, except that five ones end it by themselves and announce a raw
      // 64-bit payload.
      while (ones < 5) {
        auto b = bits.read(1);
        if (!b) return base::Err(std::string("delta-of-delta stream ends early"));
        if (!*b) break;
        ++ones;
      }
      if (ones == 5) {
        auto raw = bits.read(64);
        if (!raw) return base::Err(std::string("delta-of-delta stream ends early"));
        dod = static_cast<std::int64_t>(*raw);
      } else {
        const auto& form = kForms[ones - 1];
        auto raw = bits.read(form.payload);
        if (!raw) return base::Err(std::string("delta-of-delta stream ends early"));
        dod = static_cast<std::int64_t>(*raw) - form.bias;
      }
    }
    // The order matters: the step is updated first and then added to the previous value. Corrupt
    // input can overflow either sum, which is reported and not wrapped.
    if (__builtin_add_overflow(delta, dod, &delta) || __builtin_add_overflow(previous, delta, &previous)) {
      return base::Err(std::string("delta-of-delta overflow"));
    }
    values.push_back(previous);
  }
  std::uint64_t read_bits = bits.pos;
  // Mirrors the encoder's bit count: 19 bits read give 3, 16 give 8 and none give 0.
  std::uint8_t expected_used = read_bits == 0 ? 0 : static_cast<std::uint8_t>((read_bits - 1) % 8 + 1);
  if (*used != expected_used) return base::Err(std::string("delta-of-delta used bits disagree"));
  // The second part is the offset just past the last code byte, so other data may follow in the
  // same buffer.
  return std::make_pair(std::move(values), in.position() + static_cast<std::size_t>((read_bits + 7) / 8));
}

}  // namespace

// Decodes from the start of bytes_ on each call, and rest_at_ moves only on success.
base::Result<std::vector<std::int64_t>, std::string> DeltaOfDeltaDecoder::take(std::size_t n) {
  WF_TRY(auto result, read_dod(bytes_, n, false));
  rest_at_ = result.second;
  return std::move(result.first);
}

base::Result<DeltaOfDeltaI64, KelmError> decode_delta_of_delta_i64(BytesView bytes, std::size_t n) {
  auto result = read_dod(bytes, n, true);
  if (!result) return base::Err(KelmError::decode_data_corruption_error());
  return DeltaOfDeltaI64{std::move(result->first), bytes.subspan(result->second)};
}

// Decodes in 64 bits and then narrows; one value outside the uint32 range rejects the whole
// column.
base::Result<DeltaOfDeltaU32, KelmError> decode_delta_of_delta_u32(BytesView bytes, std::size_t n) {
  WF_TRY(auto wide, decode_delta_of_delta_i64(bytes, n));
  DeltaOfDeltaU32 out{{}, wide.rest};
  out.values.reserve(wide.values.size());
  for (std::int64_t v : wide.values) {
    if (v < 0 || v > 0xffffffffLL) return base::Err(KelmError::decode_data_corruption_error());
    out.values.push_back(static_cast<std::uint32_t>(v));
  }
  return out;
}

void write_len_prefixed_bytes(Bytes& out, BytesView bytes) {
  write_uleb128(out, bytes.size());
  append(out, bytes);
}

// Writes the count, then peer and counter for each id. Counters are signed and go through zigzag,
// so 5 is written as 10.
void write_id_list(Bytes& out, const std::vector<ID>& ids) {
  write_uleb128(out, ids.size());
  for (ID id : ids) {
    write_uleb128(out, id.peer);
    write_uleb128(out, zigzag32(id.counter));
  }
}

void write_bytes_sequence(Bytes& out, const std::vector<Bytes>& items) {
  write_uleb128(out, items.size());
  for (const auto& item : items) write_len_prefixed_bytes(out, item);
}

void write_string_sequence(Bytes& out, const std::vector<std::string>& items) {
  write_uleb128(out, items.size());
  for (const auto& item : items) write_len_prefixed_bytes(out, as_bytes_view(item));
}

void write_u64_sequence(Bytes& out, const std::vector<std::uint64_t>& items) {
  write_uleb128(out, items.size());
  for (auto v : items) write_uleb128(out, v);
}

// The size is computed exactly first, so the buffer is allocated once. Columns of three and zero
// bytes give 01 02 03, the three bytes, then 00: seven in all.
Bytes write_column_set(std::span<const BytesView> columns) {
  std::size_t size = 1 + uleb128_len(columns.size());
  for (BytesView c : columns) size += uleb128_len(c.size()) + c.size();
  Bytes out;
  out.reserve(size);
  out.push_back(0x01);
  write_uleb128(out, columns.size());
  for (const auto& c : columns) write_len_prefixed_bytes(out, c);
  return out;
}

// The returned columns are views into the input and hold only as long as its bytes do.
base::Result<std::vector<BytesView>, std::string> read_column_set(BytesView bytes) {
  ByteReader in(bytes);
  auto fields = in.read_uleb128_u64();
  if (!fields || *fields != 1) return base::Err(std::string("Invalid column set"));
  auto count = in.read_uleb128_u64();
  // Each column needs at least its length byte, so a count above the remaining bytes is
  // impossible. This also bounds the reservation below.
  if (!count || *count > in.remaining()) return base::Err(std::string("Invalid column set"));
  std::vector<BytesView> columns;
  columns.reserve(static_cast<std::size_t>(*count));
  for (std::uint64_t i = 0; i < *count; ++i) {
    auto column = in.read_length_prefixed();
    if (!column) return base::Err(std::string("Invalid column set"));
    columns.push_back(*column);
  }
  return columns;
}

}  // namespace kelm
