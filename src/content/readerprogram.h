#pragma once
// Where the reader program lives: beside the window's executable, in the build tree (bin/) as when
// installed (/usr/lib/orvendale/, where /usr/bin/orvendale leads).
#include <QString>

QString readerProgramPath();
