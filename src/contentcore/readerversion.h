#pragma once
// The version of what the readers make of a document. Raise it whenever a reader answers a document
// differently (reads a format or a kind it passed over, finds other text, gives another reason for
// not reading it): the text cache keeps each document's reading with this version, and a reading
// by another version is read again instead of answering for the document.
inline constexpr int ReaderVersion = 2; // 2: web pages, e-books, mail and archives; PDF text through MuPDF
