// The program's version block: the counterpart of a version resource. It sits in its own ELF
// section of the executable, so GetEXEVersionData can read it back from the file on disk.
// Layout (text, one entry per line, "\n" separated):
//   FixedFileVersion=<major>.<minor>.<release>.<build>
//   Translation=<language id, 4 hex digits><code page, 4 hex digits>
//   <translation key>\<field name>=<text>
#include "versionblock_values.h"

#define ORV_XSTR(x) ORV_STR(x)
#define ORV_STR(x) #x

extern "C" {
__attribute__((section(".orvendale_version"), used, aligned(1))) const char orvendale_version_block[]
    = "FixedFileVersion=" ORV_XSTR(ORV_VB_MAJOR) "." ORV_XSTR(ORV_VB_MINOR) "." ORV_XSTR(ORV_VB_PATCH) "." ORV_XSTR(
        ORV_VB_TWEAK) "\n"
                      "Translation=040904b0\n"
                      "040904b0\\CompanyName=" ORV_VB_COMPANY "\n"
                      "040904b0\\FileDescription=" ORV_VB_PRODUCT " document finder\n"
                      "040904b0\\FileVersion=" ORV_VB_FILEVERSION "\n"
                      "040904b0\\InternalName=orvendale\n"
                      "040904b0\\LegalCopyright=Copyright (C) 2026 " ORV_VB_COMPANY "\n"
                      "040904b0\\OriginalFileName=orvendale\n"
                      "040904b0\\ProductName=" ORV_VB_PRODUCT "\n"
                      "040904b0\\ProductVersion=" ORV_VB_FILEVERSION "\n";
}
