#pragma once
// "Did you mean": the known name nearest to one the user typed.

#include <string>
#include <vector>

// The candidate closest to word by edits (letters put in, left out, changed or
// swapped, case ignored), when it is close enough to be a slip of the keys;
// empty otherwise.
std::string ClosestName(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean NAME?)" for the closest candidate, or empty.
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

// Whether two names are the same without regard to case.
bool SameNameIgnoringCase(const std::string& a, const std::string& b);
