/*
 * Finds the known name nearest to a mistyped word and turns it into a hint to append to a message.
 * DidYouMean words what ClosestName picks, and ClosestName ranks candidates by EditDistance.
 * Letters are compared through Lower, so case never adds to a distance.
 */
#include "suggest.h"

#include <algorithm>
#include <cctype>

namespace {

// std::tolower is undefined for negative values other than EOF, which a plain char above 127 can
// be; hence the unsigned cast.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Edits between a and b, case ignored; a swap of two neighbours counts as one.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // d[i][j] is the distance between the first i letters of a and the first j of b.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // For "form" and "from" this applies at i = j = 3 and gives d[1][1] + 1 = 1, where two
            // changes would cost 2.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

}  // namespace

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string ClosestName(const std::string& word, const std::vector<std::string>& candidates) {
    // One slip in a short name, two in a longer one, never more than a third of the name.
    const std::size_t allowed = std::min<std::size_t>(word.size() < 6 ? 1 : 2, std::max<std::size_t>(1, word.size() / 3));
    std::string best;
    // Starting one past the limit lets the strict comparison below enforce it, and the earliest of
    // equally near candidates wins. Six letters allow 2 edits, so this starts at 3.
    std::size_t bestDistance = allowed + 1;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(word, candidate);
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string closest = ClosestName(word, candidates);
    return closest.empty() ? std::string() : " (did you mean " + closest + "?)";
}
