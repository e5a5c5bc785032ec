// GBK and UTF-8 text conversion: any bytes decode; what encodes exactly decodes back;
// a cut never exceeds its byte budget and never splits a character.

#include "fuzz/FuzzInput.h"
#include "platform/base/AnsiText.h"

using namespace lumaro;
using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)platform::decodeAnsi(bytes);
    const platform::TextEncoding guessed = platform::guessEncoding(bytes);
    for (auto encoding : {platform::TextEncoding::Gbk, platform::TextEncoding::Utf8}) {
        const QString text = platform::decodeAs(bytes, encoding);
        if (const auto again = platform::encodeExactly(text, encoding))
            check(platform::decodeAs(*again, encoding) == text, "an exact encoding does not decode back");
    }
    if (guessed == platform::TextEncoding::Utf8)
        check(platform::decodeAnsi(bytes) == platform::decodeAs(bytes, guessed), "the guess and the reader disagree");

    // The same bytes as UTF-16 text, lone surrogates and all.
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
    if (platform::fitsAnsi(text)) {
        const auto gbk = platform::encodeExactly(text, platform::TextEncoding::Gbk);
        check(gbk && platform::decodeAs(*gbk, platform::TextEncoding::Gbk) == text, "a GBK text does not come back");
    }
    const int budget = size ? data[0] : 0;
    const QString cut = platform::truncateAnsi(text, budget);
    check(text.startsWith(cut), "a cut is not a prefix");
    check(platform::encodeAnsi(cut).size() <= budget, "a cut exceeds its bytes");
    check(cut.isEmpty() || cut.size() == text.size() || !cut.back().isHighSurrogate() || !text.at(cut.size()).isLowSurrogate(),
          "a cut splits a character");
    return 0;
}
