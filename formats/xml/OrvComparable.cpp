/*
 * Defines an empty body for the pure virtual Dummy, callable by qualified name.
 */
#include "formats/xml/OrvComparable.h"

void OrvComparable::Dummy() {}
