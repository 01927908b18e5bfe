#pragma once

// The six category buttons, by the number each search is known by (Button1 .. Button6).
enum Category : int {
    CategoryWord = 1,       // Button1
    CategoryExcel = 2,      // Button2
    CategoryPowerPoint = 3, // Button3
    CategoryPdf = 4,        // Button4
    CategoryCustom = 5,     // Button5, the editable extension list
    CategoryAll = 6,        // Button6, every file
};

// The result list's columns, left to right.
enum ResultColumn : int {
    ColumnFilename = 0,
    ColumnSize = 1,
    ColumnDate = 2,
    ResultColumnCount = 3,
};
