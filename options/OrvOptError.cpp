/*
 * Hands the message, from either string type, on to OrvError.
 */
#include "options/OrvOptError.h"

OrvOptError::OrvOptError(const char* message) : OrvError(message) {}

OrvOptError::OrvOptError(const std::string& message) : OrvError(message) {}
