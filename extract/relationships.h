#pragma once
// The package relationships of Office Open XML: which part is the document, its headers, sheets,
// slides and notes.
#include <string>
#include <vector>

class ZipContainer;

struct Relationship {
    std::string id;
    std::string type;   // the type's URI; compare its last segment (see typeIs)
    std::string target; // the part it names, resolved to a name in the container
};

// Whether the type's URI ends in "/" + kind ("officeDocument", "header", "notesSlide" ...).
bool typeIs(const Relationship &relationship, const std::string &kind);

// The relationships of a part ("" for the package); none when the part has no relationship part.
std::vector<Relationship> readRelationships(ZipContainer &zip, const std::string &part);

// The container name a relationship's target means, seen from the part that names it.
std::string resolveTarget(const std::string &fromPart, const std::string &target);

// The content type the package declares for a part.
std::string contentTypeOf(ZipContainer &zip, const std::string &part);
