/*
 * Table-driven checks of CountWords, plus direct checks of CountCharacters and TrimControls. Words
 * split only at spaces. Excluded words are compared trimmed and case-sensitively, and they are
 * removed once per occurrence. Line breaks count as two characters, and trimming removes only
 * spaces and control characters.
 */
#include "orders/WordCount.h"
#include <gtest/gtest.h>

namespace qav::test {
namespace {

// name is printed with each failed case; words is the count expected after the excluded words are
// removed.
struct WordCase {
    const char* name;
    QString text;
    QStringList excluded;
    int words;
};

TEST(WordCount, CountsOnlySpaceSeparatedWordsLessTheExcludedOnes)
{
    // A tab or a bare line break does not split words, and an empty text still counts as one word,
    // with or without excluded words.
    const WordCase cases[] = {
        {"runs of spaces", QStringLiteral("Parduodu  gerą   dviratį"), {}, 3},
        {"excluded first word", QStringLiteral("Parduodu  gerą   dviratį"), {QStringLiteral("Parduodu")}, 2},
        {"excluded word compared trimmed", QStringLiteral("Parduodu gerą dviratį"), {QStringLiteral(" gerą\t")}, 2},
        {"excluded word is case-sensitive", QStringLiteral("Parduodu gerą dviratį"), {QStringLiteral("parduodu")}, 3},
        {"excluded last word", QStringLiteral("dviratis ir"), {QStringLiteral("ir")}, 1},
        {"excluded word counted once per use", QStringLiteral("ir ir ir"), {QStringLiteral("ir")}, 0},
        {"line break joins words", QStringLiteral("Parduodu\r\ndviratį"), {}, 1},
        {"tab joins words", QStringLiteral("Parduodu\tdviratį"), {}, 1},
        {"space after a line break separates", QStringLiteral("Parduodu\r\n dviratį"), {}, 2},
        {"surrounding blanks and breaks", QStringLiteral("  \r\n Parduodu dviratį \r\n "), {}, 2},
        {"one word", QStringLiteral("Parduodu"), {}, 1},
        {"empty text", QString(), {}, 1},
        {"empty text with excluded words", QString(), {QStringLiteral("ir")}, 1},
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(CountWords(c.text, c.excluded), c.words) << c.name;
}

TEST(WordCount, CountsCharactersUntrimmedWithLineBreaksAsTwo)
{
    EXPECT_EQ(CountCharacters(QStringLiteral(" ab c ")), 6);
    EXPECT_EQ(CountCharacters(QStringLiteral("ab\r\nc")), 5);
    // A lone "\n" counts as two characters, just like "\r\n".
    EXPECT_EQ(CountCharacters(QStringLiteral("ab\nc")), 5);
    // Each of these Lithuanian letters counts as one character.
    EXPECT_EQ(CountCharacters(QStringLiteral("ąčęėįšųūž")), 9);
    EXPECT_EQ(CountCharacters(QString()), 0);
}

TEST(WordCount, TrimsSpacesAndControlCharactersOnly)
{
    EXPECT_EQ(TrimControls(QStringLiteral("\t\r\n a b \x01")), QStringLiteral("a b"));
    // A non-breaking space is neither a space nor a control character, so it stays.
    EXPECT_EQ(TrimControls(QStringLiteral("\u00a0a\u00a0")), QStringLiteral("\u00a0a\u00a0"));
}

} // namespace
} // namespace qav::test
