/*
 * Builds the generator's documents in memory and plants the query's words into them. A TextSource
 * wraps one seeded 64-bit Mersenne Twister, and every word, sentence, paragraph, title and number
 * is drawn from it, so one seed replays the same draws and therefore the same text. Format writers
 * fill Parts with Paragraphs from the source and then call plant. plant picks paragraphs by each
 * part's weight, inserts the role's word or phrase using the same source for its choices, and
 * returns where the words went.
 */
#include "contentcorpusmodel.h"

#include <QStringList>

namespace corpus::detail {

namespace {

// Common English words; the planted words use q, x and z, which no word here may hold (checked
// when the list is built), so a planted word never turns up by chance.
const char kWords[]
    = "the of and to in is was for on that with as by at from it an be this are have or which one had not but "
      "all were when we there can been has more if will other their what time would about into than them "
      "some could these two may first then do any like my now over such our man me even most made after also "
      "did many before must through back years where much your way well down should because each just those "
      "people how too little state good very make world still own see men work long get here between both life "
      "being under never day same another know while last might us great old year off come since against go "
      "came right used take three states himself few house use during without again place American around "
      "however home small found thought went say part once general high upon school every does got united "
      "left number course war until always away something fact though water less public put think almost hand "
      "enough far took head yet government system better set told nothing night end why called didn't eyes "
      "find going look asked later point knew city program business give group toward young days let room "
      "president side social given present several order national possible rather second per face among form "
      "important often things looked early white case John become large big need four within felt along "
      "children saw best church ever least power development light thing seemed family interest want members "
      "mind country area others done turned although open God service certain kind problem began different "
      "door thus help means sense whole matter perhaps itself York times law human line above name example "
      "action company hands local show five history whether gave either act today feet across taken past "
      "policy seems table report budget meeting agenda minutes review project summary figure chart account "
      "balance invoice order delivery customer supplier product market sales revenue cost margin forecast "
      "quarter annual monthly weekly draft final version chapter section appendix note comment reference "
      "source method result analysis design plan schedule task team member manager director office building "
      "north south east west river garden morning evening winter summer autumn spring harbour station";

// A few words with letters outside ASCII, so each text encoding has something to encode.
const char16_t *const kAccented[] = {u"café", u"naïve", u"résumé", u"façade", u"Größe", u"Straße",
                                     u"über", u"déjà",  u"señor",  u"crème",  u"Ærø",   u"Ødegård"};

// Built once, on the first call, by a static initialiser: the list is split on blanks with empty
// pieces skipped, and any word holding q, x or z in either case is removed rather than rejected.
const QStringList &words()
{
    static const QStringList list = [] {
        QStringList all = QString::fromLatin1(kWords).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        all.removeIf([](const QString &w) {
            return w.contains(QLatin1Char('q'), Qt::CaseInsensitive)
                   || w.contains(QLatin1Char('x'), Qt::CaseInsensitive)
                   || w.contains(QLatin1Char('z'), Qt::CaseInsensitive);
        });
        return all;
    }();
    return list;
}

// Upper-cases only the first character, so "budget" becomes "Budget"; an empty string is returned
// unchanged.
QString capitalised(const QString &w)
{
    return w.isEmpty() ? w : w.left(1).toUpper() + w.mid(1);
}

// Runs are joined with nothing between them, so a run added after this list needs the last one to
// end in a blank; an empty list is left alone.
void ensureTrailingBlank(QList<Run> &runs)
{
    if (!runs.isEmpty() && !runs.last().text.endsWith(QLatin1Char(' ')))
        runs.last().text += QLatin1Char(' ');
}

} // namespace

// Concatenates the run texts in order, which is the text a reader of any format should recover.
QString Paragraph::plain() const
{
    QString all;
    for (const Run &run : runs)
        all += run.text;
    return all;
}

bool Paragraph::isNumber() const
{
    if (runs.size() != 1)
        return false;
    bool ok = false;
    runs.first().text.toDouble(&ok);
    return ok;
}

// The seed alone fixes all later output: two sources with equal seeds return identical draws, call
// for call.
TextSource::TextSource(quint64 seed)
    : m_rng(seed)
{
}

// Each call builds a distribution over the closed range and advances the shared generator, so the
// order of calls decides the text; low must not exceed high.
int TextSource::between(int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(m_rng);
}

// The draw lies in [0, 1), so a probability of 0 never succeeds and 1 always does.
bool TextSource::chance(double probability)
{
    return std::uniform_real_distribution<double>(0, 1)(m_rng) < probability;
}

QString TextSource::word()
{
    // One draw in a hundred yields an accented word instead of a list word.
    if (chance(0.01))
        return QString::fromUtf16(kAccented[between(0, std::size(kAccented) - 1)]);
    // Short words are common: draw twice and keep the earlier one in the list now and then.
    const int a = between(0, int(words().size()) - 1);
    // Half the time a second index is drawn and the smaller one is kept, which biases toward the
    // front of the list: with a = 120 and b = 15 the word at 15 is returned.
    const int b = chance(0.5) ? between(0, int(words().size()) - 1) : a;
    return words().at(std::min(a, b));
}

QString TextSource::capitalisedWord()
{
    return capitalised(word());
}

// The word count is drawn in [minWords, maxWords]; only the first word is capitalised.
QString TextSource::sentence(int minWords, int maxWords)
{
    const int count = between(minWords, maxWords);
    QString s = capitalisedWord();
    for (int i = 1; i < count; ++i) {
        s += QLatin1Char(' ');
        s += word();
        // A comma may follow word i only while two more words come after it, so none sits before
        // the last word: with count 6, commas can follow the words at i = 1 to 3.
        if (i + 2 < count && chance(0.06))
            s += QLatin1Char(',');
    }
    // Nine times in ten a full stop; the inner chance is drawn only on the other branch, picking
    // '?' or ':' evenly, so the number of draws varies.
    s += chance(0.9) ? QLatin1Char('.') : QLatin1Char(chance(0.5) ? '?' : ':');
    return s;
}

// Sentences are grouped into runs of one or two, capped by how many remain, so 5 sentences may
// give runs of 2, 2 and 1.
Paragraph TextSource::paragraph(bool formatting, int minSentences, int maxSentences)
{
    Paragraph p;
    const int sentences = between(minSentences, maxSentences);
    for (int i = 0; i < sentences;) {
        Run run;
        const int inRun = std::min(sentences - i, between(1, 2));
        for (int k = 0; k < inRun; ++k, ++i) {
            run.text += sentence();
            // A blank follows every sentence except the paragraph's last, so plain() joins runs
            // into correctly spaced text.
            if (i + 1 < sentences)
                run.text += QLatin1Char(' ');
        }
        // Bold and italic are drawn per run only when formatting, so without it no draws are spent
        // and later text differs from a formatted paragraph's.
        if (formatting) {
            run.bold = chance(0.1);
            run.italic = chance(0.08);
        }
        p.runs << run;
    }
    return p;
}

// Wraps the text unchanged as one unformatted run.
Paragraph TextSource::single(const QString &text)
{
    Paragraph p;
    p.runs << Run{text};
    return p;
}

// Each word capitalised and joined by single blanks, with no closing punctuation.
QString TextSource::title(int minWords, int maxWords)
{
    const int count = between(minWords, maxWords);
    QStringList t;
    for (int i = 0; i < count; ++i)
        t << capitalisedWord();
    return t.join(QLatin1Char(' '));
}

// Half the time an integer from 1 to 99999; otherwise an integer up to 999999 divided by 100 and
// printed with two decimals, so 123456 gives "1234.56" and 5 gives "0.05".
QString TextSource::number()
{
    if (chance(0.5))
        return QString::number(between(1, 99999));
    return QString::number(between(0, 999999) / 100.0, 'f', 2);
}

// Exactly `count` words in one run, capitalised and closed with a full stop, so a count of 0 gives
// "." alone. Bold is drawn only when formatting (short-circuit); italic is never set.
Paragraph TextSource::paragraphOfWords(int count, bool formatting)
{
    Paragraph p;
    QString s;
    for (int i = 0; i < count; ++i) {
        if (i)
            s += QLatin1Char(' ');
        s += word();
    }
    p.runs << Run{capitalised(s) + QLatin1Char('.'), formatting && chance(0.1), false};
    return p;
}

// Whole paragraphs are added until the word count reaches pages × 450, so the result overshoots by
// up to one paragraph: 0.5 pages gives a target of 225. A target of 0 or less returns an empty
// list.
QList<Paragraph> TextSource::pagesOfText(double pages, bool formatting)
{
    QList<Paragraph> paragraphs;
    int words = 0;
    const int total = int(pages * 450);
    while (words < total) {
        Paragraph p = paragraph(formatting);
        // Words are counted as blanks plus one, which holds because sentences and runs are joined
        // by single blanks.
        words += int(p.plain().count(QLatin1Char(' '))) + 1;
        paragraphs << std::move(p);
    }
    return paragraphs;
}

// One of three spellings with equal odds: first letter capitalised, all upper case, or as stored.
QString writtenWord(TextSource &text)
{
    const QString w = QString::fromLatin1(kWord);
    switch (text.between(0, 2)) {
    case 0: return capitalised(w);
    case 1: return w.toUpper();
    default: return w;
    }
}

namespace {

// One draw sets the same letter case for both words; the optional pointers receive the two words
// separately, so plantApart can place them apart, while the return value joins them with one
// blank.
QString writtenPhrase(TextSource &text, QString *first = nullptr, QString *second = nullptr)
{
    QString a = QString::fromLatin1(kPhraseFirst), b = QString::fromLatin1(kPhraseSecond);
    switch (text.between(0, 2)) {
    case 0: a = capitalised(a), b = capitalised(b); break;
    case 1: a = a.toUpper(), b = b.toUpper(); break;
    default: break;
    }
    if (first)
        *first = a;
    if (second)
        *second = b;
    return a + QLatin1Char(' ') + b;
}

// A chosen paragraph: its part and its index there; the default, a null part with index -1, means
// no part qualified.
struct Spot {
    Part *part = nullptr;
    int index = -1;
};

// Weighted choice: only parts with at least minParagraphs paragraphs add their weight, and the
// draw is walked down part by part, so with weights 3 and 1, draws 0 to 2 pick the first part and
// 3 the second. The index leaves minParagraphs - 1 paragraphs after it, which lets plantApart use
// index + 1.
Spot pickSpot(const QList<Part *> &parts, TextSource &text, int minParagraphs = 1)
{
    int total = 0;
    for (Part *part : parts)
        total += part->paragraphs.size() >= minParagraphs ? part->weight : 0;
    if (total == 0)
        return {};
    int chosen = text.between(0, total - 1);
    for (Part *part : parts) {
        if (part->paragraphs.size() < minParagraphs)
            continue;
        if (chosen < part->weight)
            return {part, text.between(0, int(part->paragraphs.size()) - minParagraphs)};
        chosen -= part->weight;
    }
    return {};
}

// Inserts `words` before a word of the paragraph (or at its end), keeping blanks between words.
void insertWords(Paragraph &p, const QString &words, TextSource &text)
{
    if (p.runs.isEmpty()) {
        p.runs << Run{words};
        return;
    }
    // A random run is chosen; word starts are position 0 and each position after a blank, except a
    // blank in the last character: in "one two " the starts are 0 and 4.
    const int r = text.between(0, int(p.runs.size()) - 1);
    QString &t = p.runs[r].text;
    QList<int> starts{0};
    for (int i = 0; i + 1 < t.size(); ++i) {
        if (t.at(i) == QLatin1Char(' '))
            starts << i + 1;
    }
    // Only the paragraph's last run may take the words at its very end, one time in five, with a
    // blank added first if it lacks one; otherwise the words and a trailing blank go before a word
    // start, keeping the next word separate.
    if (r == p.runs.size() - 1 && text.chance(0.2)) {
        t += (t.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral(" ")) + words;
        return;
    }
    t.insert(text.pick(starts), words + QLatin1Char(' '));
}

// The word goes at the end of the last run, preceded by a blank only when the run is non-empty and
// doesn't already end in one; an empty paragraph first gets an empty run.
void appendWord(Paragraph &p, const QString &word)
{
    if (p.runs.isEmpty())
        p.runs << Run{};
    QString &t = p.runs.last().text;
    t += (t.isEmpty() || t.endsWith(QLatin1Char(' ')) ? QString() : QStringLiteral(" ")) + word;
}

// The word and a blank open the first run, so it becomes the paragraph's first word.
void prependWord(Paragraph &p, const QString &word)
{
    if (p.runs.isEmpty())
        p.runs << Run{};
    p.runs.first().text.prepend(word + QLatin1Char(' '));
}

// The phrase as runs of its own, cut by formatting inside a word or between the words.
void insertSplitPhrase(Paragraph &p, const QString &phrase, TextSource &text)
{
    // The phrase goes in between runs at a position from 0 to the run count inclusive, so it may
    // open or close the paragraph.
    const int r = text.between(0, int(p.runs.size()));
    QList<Run> before = p.runs.mid(0, r), after = p.runs.mid(r);
    // The run before the phrase must end in a blank, and the phrase's last run gets a trailing
    // blank only when runs follow it.
    ensureTrailingBlank(before);
    // cutA falls inside the first word and cutB after at least one letter of the second, so the
    // middle run, always bold and sometimes italic, spans the blank. Each word needs two letters
    // or more for these ranges; with the blank at 5 in a 12-character phrase, cutA is 1 to 4 and
    // cutB 7 to 11.
    const int cutA = text.between(1, int(phrase.indexOf(QLatin1Char(' '))) - 1);
    const int cutB = text.between(int(phrase.indexOf(QLatin1Char(' '))) + 2, int(phrase.size()) - 1);
    before << Run{phrase.left(cutA)} << Run{phrase.mid(cutA, cutB - cutA), true, text.chance(0.3)}
           << Run{phrase.mid(cutB) + (after.isEmpty() ? QString() : QStringLiteral(" "))};
    p.runs = before + after;
}

QString plantWord(const QList<Part *> &parts, TextSource &text)
{
    const Spot spot = pickSpot(parts, text);
    insertWords(spot.part->paragraphs[spot.index], writtenWord(text), text);
    // The returned place names the part's label, such as "word in body".
    return QStringLiteral("word in %1").arg(spot.part->label);
}

QString plantPhrase(const QList<Part *> &parts, TextSource &text)
{
    const Spot spot = pickSpot(parts, text);
    Paragraph &p = spot.part->paragraphs[spot.index];
    const QString phrase = writtenPhrase(text);
    // Only a part that allows formatting may split the phrase across runs, and then half the time;
    // otherwise the phrase goes in whole.
    if (spot.part->formatting && text.chance(0.5)) {
        insertSplitPhrase(p, phrase, text);
        return QStringLiteral("phrase split by formatting in %1").arg(spot.part->label);
    }
    insertWords(p, phrase, text);
    return QStringLiteral("phrase in %1").arg(spot.part->label);
}

// The two phrase words must both appear, but never next to each other in one paragraph.
QString plantApart(const QList<Part *> &parts, TextSource &text)
{
    QString first, second;
    writtenPhrase(text, &first, &second);
    QList<Part *> neighbourly;
    for (Part *part : parts) {
        if (part->apartByParagraph && part->paragraphs.size() >= 2)
            neighbourly << part;
    }
    // When a part keeps paragraphs apart and has two or more, then 60% of the time the first word
    // ends one paragraph and the second opens the next; the chance is drawn only if such a part
    // exists.
    if (!neighbourly.isEmpty() && text.chance(0.6)) {
        const Spot spot = pickSpot(neighbourly, text, 2);
        appendWord(spot.part->paragraphs[spot.index], first);
        prependWord(spot.part->paragraphs[spot.index + 1], second);
        return QStringLiteral("phrase words in neighbouring %1 of %2")
            .arg(spot.part->columns ? QStringLiteral("cells") : QStringLiteral("paragraphs"), spot.part->label);
    }
    const Spot spot = pickSpot(parts, text);
    // Otherwise both words share one paragraph, 40% of the time in reverse order and otherwise
    // with a drawn word between them, so the adjacent phrase never forms.
    const bool reversed = text.chance(0.4);
    insertWords(spot.part->paragraphs[spot.index],
                reversed ? second + QLatin1Char(' ') + first
                         : first + QLatin1Char(' ') + text.word() + QLatin1Char(' ') + second,
                text);
    return QStringLiteral("phrase words %1 in %2")
        .arg(reversed ? QStringLiteral("reversed") : QStringLiteral("with a word between"), spot.part->label);
}

} // namespace

QString plant(Role role, QList<Part *> parts, TextSource &text)
{
    // Parts with no paragraphs or no positive weight are dropped so pickSpot sees only candidates;
    // the list is taken by value, leaving the caller's list intact. If none remain, nothing is
    // planted and the text is empty.
    parts.removeIf([](const Part *part) { return part->paragraphs.isEmpty() || part->weight <= 0; });
    if (parts.isEmpty())
        return QString();
    QStringList places;
    switch (role) {
    case Role::Plain: break;
    case Role::Hit: // the word first: a word inserted later could land inside the phrase
        places << plantWord(parts, text) << plantPhrase(parts, text);
        break;
    case Role::WordOnly: places << plantWord(parts, text); break;
    // The word is planted first here too, before the phrase words.
    case Role::PhraseApart: places << plantWord(parts, text) << plantApart(parts, text); break;
    case Role::PhraseOnly: places << plantPhrase(parts, text); break;
    }
    // Places are joined with "; ", for example "word in body; phrase in header".
    return places.join(QStringLiteral("; "));
}

} // namespace corpus::detail
