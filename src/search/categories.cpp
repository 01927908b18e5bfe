/*
 * Maps each category to its extension list and its button caption, using switches that name every
 * enumerator. All breaks out of the switch to the shared return after it.
 */
#include "search/categories.h"
#include "localization/catalogue.h"

namespace categories {

QString extensions(Category category, const QString &custom)
{
    switch (category) {
    case Category::Word: return QStringLiteral("doc;docx");
    case Category::Excel: return QStringLiteral("xls;xlsx");
    case Category::PowerPoint: return QStringLiteral("ppt;pptx");
    case Category::Pdf: return QStringLiteral("pdf");
    // The user's list is returned untouched, so empty or odd elements reach the matcher as typed.
    case Category::Custom: return custom;
    case Category::All: break;
    }
    // Reached for All and for any value outside the enumeration: an empty list.
    return QString();
}

QString caption(Category category)
{
    switch (category) {
    case Category::Word: return QStringLiteral("WORD");
    case Category::Excel: return QStringLiteral("EXCEL");
    case Category::PowerPoint: return QStringLiteral("POWERPOINT");
    case Category::Pdf: return QStringLiteral("PDF");
    // Only the Custom and All captions are translated; the format names stay as they are.
    case Category::Custom: return TranslateString(QStringLiteral("CUSTOMIZED"));
    case Category::All: break;
    }
    return TranslateString(QStringLiteral("ALL FILES"));
}

} // namespace categories
