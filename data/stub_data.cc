// Placeholders until the data files land; the owner deletes each as it is built.
#include <cstdlib>
#include "data/records.h"
#include "data/visit_file.h"
const char* const VisitFileName = "GLMR.DAT";
bool HasVisitedToday() { std::abort(); }
void ExpireVisitFile() { std::abort(); }
bool FindOrAddVisitor() { std::abort(); }
std::string VisitName() { std::abort(); }
