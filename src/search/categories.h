#pragma once
// The six category buttons and the result list's columns, by name: what each category searches for,
// the caption its button shows when no search of it runs, and the columns left to right.
#include <QString>

// The six category buttons, by the number each search is known by (Button1 .. Button6).
enum class Category : int {
    Word = 1,       // Button1
    Excel = 2,      // Button2
    PowerPoint = 3, // Button3
    Pdf = 4,        // Button4
    Custom = 5,     // Button5, the editable extension list
    All = 6,        // Button6, every file
};

// The result list's columns, left to right.
enum ResultColumn : int {
    ColumnFilename = 0,
    ColumnSize = 1,
    ColumnDate = 2,
    ResultColumnCount = 3, // the columns of every list
    ColumnFound = 3,       // these two only while the list holds a content search's results
    ColumnHits = 4,
    AllColumnCount = 5,
};

namespace categories {

// Every category, in the order of their buttons' numbers.
inline constexpr Category kAll[] = {Category::Word, Category::Excel,  Category::PowerPoint,
                                    Category::Pdf,  Category::Custom, Category::All};

// The category's place in a table of six (Button1 is 0).
constexpr int indexOf(Category category)
{
    return int(category) - int(Category::Word);
}

// The extension list of the category; CUSTOMIZED is the user's own list `custom`, ALL FILES the
// empty list, whose one empty element matches every file.
QString extensions(Category category, const QString &custom);
// "WORD", "EXCEL", "POWERPOINT", "PDF", and the translated "CUSTOMIZED" and "ALL FILES".
QString caption(Category category);

} // namespace categories
