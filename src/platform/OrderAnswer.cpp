/*
 * Stores and reads the desk's answer to a phone order as a two-line UTF-16 text file beside the
 * order, named from the order's path. Writing and reading share the same two words, so an answer
 * reads back only when its first line matches one of them.
 */
#include "platform/OrderAnswer.h"

#include "platform/Utf16File.h"

namespace {

const QString RefusedWord = QStringLiteral("refused");
const QString NotPrintedWord = QStringLiteral("not-printed");

} // namespace

std::filesystem::path OrderAnswerFile(const std::filesystem::path &orderFile)
{
    std::filesystem::path answer = orderFile;
    answer.replace_extension(".answer");
    return answer;
}

bool WriteOrderAnswer(const std::filesystem::path &orderFile, const OrderAnswer &answer)
{
    const QString word = answer.kind == OrderAnswer::Kind::Refused ? RefusedWord : NotPrintedWord;
    return Utf16File::WriteText(OrderAnswerFile(orderFile), word + QLatin1Char('\n') + answer.reason + QLatin1Char('\n'));
}

std::optional<OrderAnswer> ReadOrderAnswer(const std::filesystem::path &orderFile)
{
    const std::optional<QStringList> lines = Utf16File::ReadLines(OrderAnswerFile(orderFile));
    // A missing or unreadable file, or one with fewer than two lines, counts as no answer.
    if (!lines || lines->size() < 2)
        return std::nullopt;
    if (lines->at(0) == RefusedWord)
        return OrderAnswer{OrderAnswer::Kind::Refused, lines->at(1)};
    if (lines->at(0) == NotPrintedWord)
        return OrderAnswer{OrderAnswer::Kind::NotPrinted, lines->at(1)};
    return std::nullopt;
}
