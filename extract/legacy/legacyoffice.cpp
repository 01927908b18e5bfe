/*
 * Picks a reader for a 97-2003 Office file by the streams its compound file holds; the
 * CompoundFile constructor throws for a damaged container first.
 */
#include "legacy/legacyoffice.h"

#include "legacy/compoundfile.h"
#include "legacy/presentation.h"
#include "legacy/workbook.h"
#include "legacy/worddocument.h"
#include "notreadable.h"

namespace legacy {

void setUpLegacyOffice()
{
    setUpLibgsf();
}

bool readLegacyOffice(std::string_view bytes, TextSink &sink)
{
    const CompoundFile file(bytes);
    // The tests run in this order, so a file holding both WordDocument and Workbook streams is
    // read as Word.
    if (file.has("WordDocument"))
        readWordDocument(file, sink);
    else if (file.has("Workbook") || file.has("Book"))
        readWorkbook(file, sink);
    else if (file.has("PowerPoint Document"))
        readPresentation(file, sink);
    else if (file.has("EncryptedPackage")) // a password-protected Office Open XML document
        throw NotReadable("encrypted");
    else
        return false;
    return true;
}

} // namespace legacy
