#include "http/body_text.h"

#include <QByteArray>
#include <QString>
#include <QTextCodec>
#include <algorithm>
#include <cstdint>

#include "http/header_text.h"

namespace qor {
namespace {

// The IANA MIB numbers of the codecs that the defaults name.
constexpr int MIB_LATIN1 = 4;
constexpr int MIB_UTF8 = 106;
constexpr int MIB_UTF16BE = 1013;
constexpr int MIB_UTF16LE = 1014;
constexpr int MIB_UTF16 = 1015;
constexpr int MIB_UTF32 = 1017;
constexpr int MIB_UTF32BE = 1018;
constexpr int MIB_UTF32LE = 1019;

// A multiple of four, so that every piece of a UTF-32 body starts at a unit.
constexpr std::size_t PIECE_SIZE = 1048576;

QByteArray bytes_of(std::string_view text) { return QByteArray(text.data(), static_cast<int>(text.size())); }

QTextCodec* codec_for_mib(int mib) { return QTextCodec::codecForMib(mib); }

bool starts_with_utf16_mark(std::string_view bytes) {
    return bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF";
}

bool starts_with_utf32_mark(std::string_view bytes) {
    return bytes.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4) ||
           bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4);
}

// Qt reads unmarked UTF-16 and UTF-32 in the machine's byte order; unmarked, they are big-endian.
QTextCodec* with_unmarked_order_fixed(QTextCodec* codec, std::string_view bytes) {
    if (codec->mibEnum() == MIB_UTF16 && !starts_with_utf16_mark(bytes)) return codec_for_mib(MIB_UTF16BE);
    if (codec->mibEnum() == MIB_UTF32 && !starts_with_utf32_mark(bytes)) return codec_for_mib(MIB_UTF32BE);
    return codec;
}

// A name that the codec library does not know reads as UTF-8.
QTextCodec* codec_named(const std::string& name, std::string_view bytes) {
    QTextCodec* codec = QTextCodec::codecForName(bytes_of(name));
    return codec != nullptr ? with_unmarked_order_fixed(codec, bytes) : codec_for_mib(MIB_UTF8);
}

// JSON text starts with an ASCII character, so the zero bytes among the first four show the
// encoding (RFC 4627, section 3), unless a byte order mark says it.
QTextCodec* codec_by_bytes(std::string_view bytes) {
    QTextCodec* marked = QTextCodec::codecForUtfText(bytes_of(bytes.substr(0, 4)), nullptr);
    if (marked != nullptr) return marked;
    const std::string_view sample = bytes.substr(0, 4);
    const auto zero = [&](std::size_t i) { return i < sample.size() && sample[i] == '\0'; };
    const auto zeros = std::count(sample.begin(), sample.end(), '\0');
    if (sample.size() == 4 && zeros == 2 && zero(0) && zero(2)) return codec_for_mib(MIB_UTF16BE);
    if (sample.size() == 4 && zeros == 2 && zero(1) && zero(3)) return codec_for_mib(MIB_UTF16LE);
    if (sample.size() == 4 && zeros == 3 && zero(0) && zero(1) && zero(2)) return codec_for_mib(MIB_UTF32BE);
    if (sample.size() == 4 && zeros == 3 && zero(1) && zero(2) && zero(3)) return codec_for_mib(MIB_UTF32LE);
    return codec_for_mib(MIB_UTF8);
}

struct ContentType {
    std::string media_type;  // lower case, "" when absent
    std::string charset;     // as declared, "" when absent
};

ContentType parse_content_type(std::string_view value) {
    ContentType result;
    std::size_t start = 0;
    for (bool first = true; start <= value.size(); first = false) {
        const std::size_t end = std::min(value.find(';', start), value.size());
        const std::string_view part = trimmed(value.substr(start, end - start));
        start = end + 1;
        if (first) {
            result.media_type = lowered(part);
            continue;
        }
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos || lowered(trimmed(part.substr(0, equals))) != "charset")
            continue;
        std::string_view charset = trimmed(part.substr(equals + 1));
        if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"') {
            charset = charset.substr(1, charset.size() - 2);
        }
        result.charset = std::string(charset);
    }
    return result;
}

bool is_json_type(const std::string& media_type) {
    const std::string suffix = "+json";
    return media_type == "application/json" ||
           (media_type.size() > suffix.size() &&
            media_type.compare(media_type.size() - suffix.size(), suffix.size(), suffix) == 0);
}

bool is_text_type(const std::string& media_type) { return media_type.rfind("text/", 0) == 0; }

QTextCodec* codec_for(std::string_view body, const ContentType& type) {
    if (!type.charset.empty()) return codec_named(type.charset, body);
    if (is_json_type(type.media_type)) return codec_for_mib(MIB_UTF8);
    if (is_text_type(type.media_type)) return codec_for_mib(MIB_LATIN1);
    return codec_by_bytes(body);
}

bool is_utf32(const QTextCodec* codec) {
    const int mib = codec->mibEnum();
    return mib == MIB_UTF32 || mib == MIB_UTF32BE || mib == MIB_UTF32LE;
}

bool is_little_endian_utf32(const QTextCodec* codec, std::string_view bytes) {
    return codec->mibEnum() == MIB_UTF32LE ||
           (codec->mibEnum() == MIB_UTF32 && bytes.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4));
}

// Qt's UTF-32 decoder takes every unit for a character: a surrogate half or a value beyond
// U+10FFFF would come out as some other character. Such units become U+FFFD, in their order.
// The piece starts at a unit's first byte.
void make_utf32_units_valid(QByteArray& piece, bool little_endian) {
    for (int i = 0; i + 4 <= piece.size(); i += 4) {
        std::uint32_t unit = 0;
        for (int k = 0; k < 4; ++k) {
            unit = (unit << 8) | static_cast<unsigned char>(piece[little_endian ? i + 3 - k : i + k]);
        }
        if (unit <= 0x10FFFF && (unit < 0xD800 || unit > 0xDFFF)) continue;
        piece.replace(i, 4, little_endian ? "\xFD\xFF\0\0" : "\0\0\xFF\xFD", 4);
    }
}

// Qt's decoders keep an unfinished last character back for a next piece: its own ones say how
// many bytes they kept, ICU's say nothing. A line feed after the body makes ICU's give it up as
// undecodable, in every charset that has the line feed of ASCII.
QString end_of_text(const QTextCodec* codec, QTextCodec::ConverterState& state) {
    const QString replacement(QChar::ReplacementCharacter);
    if (state.remainingChars > 0) return replacement;
    if (codec->toUnicode("\n") != QLatin1String("\n")) return QString();
    const QString rest = codec->toUnicode("\n", 1, &state);
    if (rest.endsWith('\n')) return rest.left(rest.size() - 1);
    return rest.isEmpty() ? replacement : rest;  // the line feed went into the undecodable end
}

// The text as UTF-8, with unpaired surrogate halves as U+FFFD (Qt's UTF-16 decoder lets them
// through, and toUtf8 would write "?"). A high half at the end waits in carry for its other half.
void append_as_utf8(std::string& out, QString& carry, const QString& piece) {
    QString text = carry + piece;
    carry.clear();
    if (!text.isEmpty() && text.at(text.size() - 1).isHighSurrogate()) {
        carry = text.right(1);
        text.chop(1);
    }
    QChar* const units = text.data();
    for (int i = 0; i < text.size(); ++i) {
        if (units[i].isHighSurrogate() && i + 1 < text.size() && units[i + 1].isLowSurrogate()) {
            ++i;
        } else if (units[i].isSurrogate()) {
            units[i] = QChar::ReplacementCharacter;
        }
    }
    const QByteArray utf8 = text.toUtf8();
    out.append(utf8.constData(), static_cast<std::size_t>(utf8.size()));
}

}  // namespace

std::string body_to_text(std::string_view body, std::string_view content_type) {
    const QTextCodec* codec = codec_for(body, parse_content_type(content_type));
    const bool utf32 = is_utf32(codec);
    const bool little_endian = is_little_endian_utf32(codec, body);
    QTextCodec::ConverterState state;
    std::string text;
    text.reserve(body.size());
    QString carry;
    // In pieces, so that the body is never held as a whole in UTF-16 as well.
    for (std::size_t offset = 0; offset < body.size(); offset += PIECE_SIZE) {
        QByteArray piece = bytes_of(body.substr(offset, PIECE_SIZE));
        if (utf32) make_utf32_units_valid(piece, little_endian);
        append_as_utf8(text, carry, codec->toUnicode(piece.constData(), piece.size(), &state));
    }
    append_as_utf8(text, carry, end_of_text(codec, state));
    if (!carry.isEmpty()) text += "\xEF\xBF\xBD";  // a high surrogate half that stayed alone
    return text;
}

}  // namespace qor
