#include "search/categories.h"
#include "common/appglobals.h"
#include "localization/catalogue.h"

namespace categories {

QString extensions(int category)
{
    switch (category) {
    case 1: return QStringLiteral("doc;docx");
    case 2: return QStringLiteral("xls;xlsx");
    case 3: return QStringLiteral("ppt;pptx");
    case 4: return QStringLiteral("pdf");
    case 5: return CustomFileTypes;
    default: return QString();
    }
}

QString caption(int category)
{
    switch (category) {
    case 1: return QStringLiteral("WORD");
    case 2: return QStringLiteral("EXCEL");
    case 3: return QStringLiteral("POWERPOINT");
    case 4: return QStringLiteral("PDF");
    case 5: return TranslateString(QStringLiteral("CUSTOMIZED"));
    default: return TranslateString(QStringLiteral("ALL FILES"));
    }
}

} // namespace categories
