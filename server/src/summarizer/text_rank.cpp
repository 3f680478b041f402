/*
 * Scores sentences by how strongly they share terms with the others. similarityGraph turns the
 * term lists into a symmetric weighted graph, and textRankScores repeats the PageRank step on it
 * until the scores settle or the iteration limit is reached. Term lists must be sorted and free of
 * duplicates: the last id sizes the index, and a repeated id would be counted twice.
 */
#include "summarizer/text_rank.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace lumiquill::server {
namespace {

struct Edge {
    std::size_t to;
    double weight;
};

using Graph = std::vector<std::vector<Edge>>;

// Overlaps are counted through an inverted index, so the work follows the pairs that actually share a
// term instead of all n² pairs.
Graph similarityGraph(const std::vector<std::vector<int>>& terms) {
    const std::size_t n = terms.size();
    int termCount = 0;
    for (const auto& t : terms) {
        if (!t.empty()) {
            termCount = std::max(termCount, t.back() + 1);
        }
    }
    std::vector<std::vector<std::size_t>> postings(static_cast<std::size_t>(termCount));
    for (std::size_t i = 0; i < n; ++i) {
        for (int term : terms[i]) {
            postings[static_cast<std::size_t>(term)].push_back(i);
        }
    }

    Graph graph(n);
    // shared[j] counts the terms that i and j have in common, and touched lists the j with a count
    // above zero, so only those need visiting and resetting.
    std::vector<int> shared(n, 0);
    std::vector<std::size_t> touched;
    for (std::size_t i = 0; i < n; ++i) {
        for (int term : terms[i]) {
            for (std::size_t j : postings[static_cast<std::size_t>(term)]) {
                // Taking only j > i handles each pair once; the post-increment lists j at its
                // first shared term.
                if (j > i && shared[j]++ == 0) {
                    touched.push_back(j);
                }
            }
        }
        // A fixed neighbour order keeps the floating-point sums independent of how the term ids
        // were handed out.
        std::sort(touched.begin(), touched.end());
        for (std::size_t j : touched) {
            // log(1 + length) keeps one-word sentences from dividing by zero.
            const double norm = std::log(1.0 + static_cast<double>(terms[i].size())) +
                                std::log(1.0 + static_cast<double>(terms[j].size()));
            // Two sentences of three terms that share two get 2 / (ln 4 + ln 4), about 0.72.
            const double weight = shared[j] / norm;
            graph[i].push_back({j, weight});
            graph[j].push_back({i, weight});
            shared[j] = 0;
        }
        touched.clear();
    }
    return graph;
}

} // namespace

std::vector<double> textRankScores(const std::vector<std::vector<int>>& terms) {
    const Graph graph = similarityGraph(terms);
    const std::size_t n = graph.size();
    std::vector<double> outWeight(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        for (const Edge& e : graph[i]) {
            outWeight[i] += e.weight;
        }
    }

    std::vector<double> scores(n, 1.0);
    std::vector<double> next(n);
    for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
        double change = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            double incoming = 0.0;
            for (const Edge& e : graph[i]) {
                // Each neighbour splits its score over its edges by weight. The divisor is above
                // zero because every edge is stored in both directions.
                incoming += e.weight / outWeight[e.to] * scores[e.to];
            }
            // Two sentences linked only to each other stay at 0.15 + 0.85 * 1 = 1.
            next[i] = (1.0 - kDamping) + kDamping * incoming;
            change = std::max(change, std::abs(next[i] - scores[i]));
        }
        // Swapping before the convergence test leaves the newest values in scores when the loop
        // ends.
        scores.swap(next);
        if (change < kConvergence) {
            break;
        }
    }
    return scores;
}

} // namespace lumiquill::server
