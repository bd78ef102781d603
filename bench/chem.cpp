// Chemistry side by side with RDKit:
//   reading every record of an SD file of about 10^4 NCI structures (with and without
//   hydrogens; made by scripts/chem_make_sdf.py) against RDKit's supplier without
//   sanitising (its sanitised time printed too);
//   three substructure queries (benzene, carboxylic acid, chlorophenyl) in every record,
//   trace off, against SubstructMatch on the same unsanitised Kekule structures;
//   the ring set of a 60-atom cage (C60) and of a 63-atom fused sheet against RDKit's
//   symmetrised SSSR.
// Medians of five interleaved repetitions; the ratios (ours / RDKit, time) come last.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "chem/QYR_cstruct.h"
#include "platform/TextFile.h"

#ifdef QYR_HAVE_RDKIT
#include <GraphMol/FileParsers/MolSupplier.h>
#include <GraphMol/MolOps.h>
#include <GraphMol/RWMol.h>
#include <GraphMol/SmilesParse/SmilesParse.h>
#include <GraphMol/Substruct/SubstructMatch.h>
#endif

using namespace qyr;

namespace {

// Reads QYR_CHEM_BENCH_SDF from the environment on every call and falls back to the macro of the
// same name, so the variable overrides the built-in path for every reader below.
std::string SdfPath() {
  const char* env = std::getenv("QYR_CHEM_BENCH_SDF");
  return env ? env : QYR_CHEM_BENCH_SDF;
}

using Graph = std::vector<std::pair<int, int>>;  // 0-based atom pairs

// C60: the truncated icosahedron, one atom per directed edge of an icosahedron.
Graph Fullerene() {
  // p is the golden ratio; the twelve points (0, ±1, ±p) and their cyclic shifts are the vertices
  // of an icosahedron whose edges all have length 2.
  const double p = (1 + std::sqrt(5.0)) / 2;
  std::vector<std::array<double, 3>> v;
  for (int s1 : {-1, 1})
    for (int s2 : {-1, 1}) {
      v.push_back({0, s1 * 1.0, s2 * p});
      v.push_back({s1 * 1.0, s2 * p, 0});
      v.push_back({s1 * p, 0, s2 * 1.0});
    }
  auto sub = [](auto a, auto b) { return std::array<double, 3>{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
  auto dot = [](auto a, auto b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  auto cross = [](auto a, auto b) {
    return std::array<double, 3>{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  };
  std::vector<std::vector<int>> nb(12);
  for (int i = 0; i < 12; ++i) {
    // Neighbours are the vertices at squared distance 4, which gives five per vertex.
    for (int j = 0; j < 12; ++j)
      if (i != j && std::fabs(dot(sub(v[i], v[j]), sub(v[i], v[j])) - 4.0) < 1e-9) nb[i].push_back(j);
    // u1 is the offset to the first neighbour with its component along c removed, so it lies in
    // the plane tangent at c; u2 = c × u1 completes a frame in that plane.
    const auto c = v[i];
    const auto d0 = sub(v[nb[i][0]], c);
    const auto u1 = sub(d0, std::array<double, 3>{c[0] * dot(d0, c) / dot(c, c), c[1] * dot(d0, c) / dot(c, c),
                                                  c[2] * dot(d0, c) / dot(c, c)});
    const auto u2 = cross(c, u1);
    // Sorting by angle in that frame puts nb[i] in cyclic order around vertex i, so entries k and
    // k+1 (mod 5) are neighbours of each other.
    std::sort(nb[i].begin(), nb[i].end(), [&](int a, int b) {
      const auto da = sub(v[a], c), db = sub(v[b], c);
      return std::atan2(dot(da, u2), dot(da, u1)) < std::atan2(dot(db, u2), dot(db, u1));
    });
  }
  // Atom a*5+k stands for the directed edge from a to nb[a][k]; the search assumes b is a
  // neighbour of a, which holds for every call below.
  auto id = [&](int a, int b) {
    int k = 0;
    while (nb[a][k] != b) ++k;
    return a * 5 + k;
  };
  Graph g;
  // The five atoms of each vertex close a pentagon, and each undirected edge (taken once, when i
  // is the smaller end) joins its two directed-edge atoms: 60 + 30 = 90 bonds on 60 atoms, giving
  // a cyclomatic number of 31.
  for (int i = 0; i < 12; ++i)
    for (int k = 0; k < 5; ++k) {
      g.push_back({i * 5 + k, i * 5 + (k + 1) % 5});
      if (i < nb[i][k]) g.push_back({i * 5 + k, id(nb[i][k], i)});
    }
  return g;
}

// A honeycomb sheet of 9 x 7 atoms (brick-wall form): fused six-membered rings.
Graph Sheet() {
  Graph g;
  // Horizontal bonds run along every row; vertical bonds only where i + j is even, which staggers
  // them like bricks. That gives 56 + 27 = 83 bonds on 63 atoms, so 21 independent rings.
  const int w = 9, h = 7;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      if (i + 1 < w) g.push_back({j * w + i, j * w + i + 1});
      if (j + 1 < h && (i + j) % 2 == 0) g.push_back({j * w + i, (j + 1) * w + i});
    }
  return g;
}

// Highest index plus one, so atoms are assumed numbered densely from 0: 60 for the cage, 63 for
// the sheet.
int AtomsOf(const Graph& g) {
  int n = 0;
  for (auto [a, b] : g) n = std::max({n, a + 1, b + 1});
  return n;
}

// Every atom is carbon and every bond single; MakeConnection takes 1-based atom numbers, hence the
// +1.
void ToTable(const Graph& g, TCTab& t) {
  t.Clear();
  for (int i = 0; i < AtomsOf(g); ++i) {
    CTElem e;
    e.AtNum = 6;
    e.AtWeight = 12;
    t.AddAtom(e);
  }
  for (auto [a, b] : g) t.MakeConnection(a + 1, b + 1, 1);
}

// Parsed once, on the first call, and kept for the run, so the search benchmark times only
// matching; records that fail to read are dropped.
std::vector<std::unique_ptr<TCTab>>& OurRecords() {
  static std::vector<std::unique_ptr<TCTab>> recs = [] {
    std::vector<std::unique_ptr<TCTab>> r;
    TTextFile f(SdfPath());
    f.Reset();
    TProps props;
    while (!f.Eof()) {
      auto t = std::make_unique<TCTab>(nullptr);
      if (t->ReadFromMDLSDFile(f, props)) r.push_back(std::move(t));
    }
    return r;
  }();
  return recs;
}

// Bonds are {from, to, order} with 1-based atoms in Kekulé form, matching the SMILES used for
// RDKit: benzene, C(=O)O, and Cl on ring atom 2 of 2..7. Atoms set only AtNum.
std::array<std::unique_ptr<TCTab>, 3>& OurQueries() {
  static std::array<std::unique_ptr<TCTab>, 3> q = [] {
    std::array<std::unique_ptr<TCTab>, 3> r;
    auto make = [](std::vector<int> z, std::vector<std::array<int, 3>> bonds) {
      auto t = std::make_unique<TCTab>(nullptr);
      for (int a : z) {
        CTElem e;
        e.AtNum = static_cast<uint8_t>(a);
        t->AddAtom(e);
      }
      for (auto b : bonds) t->MakeConnection(b[0], b[1], static_cast<uint8_t>(b[2]));
      return t;
    };
    r[0] = make({6, 6, 6, 6, 6, 6}, {{1, 2, 2}, {2, 3, 1}, {3, 4, 2}, {4, 5, 1}, {5, 6, 2}, {6, 1, 1}});
    r[1] = make({6, 8, 8}, {{1, 2, 2}, {1, 3, 1}});
    r[2] = make({17, 6, 6, 6, 6, 6, 6}, {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 7, 2}, {7, 2, 1}});
    return r;
  }();
  return q;
}

// One table is reused for every record; n counts successful reads and is reset each pass, so the
// counter reports one pass over the file.
void QyrReadSD(benchmark::State& st) {
  int64_t n = 0;
  for (auto _ : st) {
    TTextFile f(SdfPath());
    f.Reset();
    TCTab t(nullptr);
    TProps props;
    n = 0;
    while (!f.Eof()) n += t.ReadFromMDLSDFile(f, props);
    benchmark::DoNotOptimize(n);
  }
  st.counters["records"] = static_cast<double>(n);
}

// hits counts record–query pairs that match, not match positions; the flag buffer m is reused
// across calls.
void QyrSubstruct(benchmark::State& st) {
  auto& recs = OurRecords();
  auto& q = OurQueries();
  int64_t hits = 0;
  for (auto _ : st) {
    hits = 0;
    AtFlagType m;
    for (const auto& t : recs)
      for (const auto& query : q) hits += t->SearchSubStruc(query.get(), m, true);
    benchmark::DoNotOptimize(hits);
  }
  st.counters["hits"] = static_cast<double>(hits);
}

// The table is built before the timed loop, so only FindSSSR is measured.
void QyrRings(benchmark::State& st, const Graph& g) {
  TCTab t(nullptr);
  ToTable(g, t);
  RingListType rings;
  int n = 0;
  for (auto _ : st) {
    n = t.FindSSSR(rings);
    benchmark::DoNotOptimize(n);
  }
  st.counters["rings"] = n;
}
void QyrRingsCage(benchmark::State& st) { QyrRings(st, Fullerene()); }
void QyrRingsSheet(benchmark::State& st) { QyrRings(st, Sheet()); }

#ifdef QYR_HAVE_RDKIT
// Read without sanitising and keeping hydrogens; updatePropertyCache(false) computes valences
// without strict checks, giving the unsanitised molecules what matching needs. Records the
// supplier returns as null are skipped.
std::vector<std::unique_ptr<RDKit::ROMol>>& PeerRecords() {
  static std::vector<std::unique_ptr<RDKit::ROMol>> recs = [] {
    std::vector<std::unique_ptr<RDKit::ROMol>> r;
    RDKit::SDMolSupplier sup(SdfPath(), false, false);
    while (!sup.atEnd()) {
      std::unique_ptr<RDKit::ROMol> m(sup.next());
      if (m) {
        m->updatePropertyCache(false);
        r.push_back(std::move(m));
      }
    }
    return r;
  }();
  return recs;
}

// n counts the non-null molecules, so records that fail sanitising are not counted in the
// sanitised run.
void PeerReadSD(benchmark::State& st, bool sanitize) {
  int64_t n = 0;
  for (auto _ : st) {
    RDKit::SDMolSupplier sup(SdfPath(), sanitize, false);
    n = 0;
    while (!sup.atEnd()) {
      std::unique_ptr<RDKit::ROMol> m(sup.next());
      n += m != nullptr;
    }
    benchmark::DoNotOptimize(n);
  }
  st.counters["records"] = static_cast<double>(n);
}
void PeerReadSDUnsanitised(benchmark::State& st) { PeerReadSD(st, false); }
void PeerReadSDSanitised(benchmark::State& st) { PeerReadSD(st, true); }

// The queries are parsed without sanitising and built before the timed loop; each SubstructMatch
// result adds at most one per pair, like the count in QyrSubstruct.
void PeerSubstruct(benchmark::State& st) {
  auto& recs = PeerRecords();
  std::vector<std::unique_ptr<RDKit::ROMol>> q;
  for (const char* s : {"C1=CC=CC=C1", "C(=O)O", "ClC1=CC=CC=C1"}) {
    q.emplace_back(RDKit::SmilesToMol(s, 0, false));
    q.back()->updatePropertyCache(false);
  }
  int64_t hits = 0;
  for (auto _ : st) {
    hits = 0;
    for (const auto& m : recs)
      for (const auto& query : q) {
        RDKit::MatchVectType match;
        hits += RDKit::SubstructMatch(*m, *query, match);
      }
    benchmark::DoNotOptimize(hits);
  }
  st.counters["hits"] = static_cast<double>(hits);
}

// Atoms are handed to the molecule, which takes ownership; bonds use the 0-based pairs directly.
void PeerRings(benchmark::State& st, const Graph& g) {
  RDKit::RWMol m;
  for (int i = 0; i < AtomsOf(g); ++i) m.addAtom(new RDKit::Atom(6), false, true);
  for (auto [a, b] : g) m.addBond(a, b, RDKit::Bond::SINGLE);
  m.updatePropertyCache(false);
  std::vector<std::vector<int>> rings;
  for (auto _ : st) {
    // Clearing the ring info each pass forces symmetrizeSSSR to recompute instead of reusing the
    // rings found in the previous pass.
    m.getRingInfo()->reset();
    rings.clear();
    benchmark::DoNotOptimize(RDKit::MolOps::symmetrizeSSSR(m, rings));
  }
  // The symmetrised set may hold more rings than the cyclomatic number, so this count can differ
  // from ours.
  st.counters["rings"] = static_cast<double>(rings.size());
}
void PeerRingsCage(benchmark::State& st) { PeerRings(st, Fullerene()); }
void PeerRingsSheet(benchmark::State& st) { PeerRings(st, Sheet()); }
#endif

// Every benchmark reports in milliseconds.
void Register(const char* name, void (*fn)(benchmark::State&)) {
  benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  // Without the SD file only the ring benchmarks are registered, on both sides.
  const bool haveSdf = std::filesystem::exists(SdfPath());
  if (!haveSdf) std::fprintf(stderr, "%s is missing (scripts/chem_make_sdf.py makes it)\n", SdfPath().c_str());
  if (haveSdf) {
    Register("QyrReadSD", QyrReadSD);
    Register("QyrSubstruct", QyrSubstruct);
  }
  Register("QyrRingsCage", QyrRingsCage);
  Register("QyrRingsSheet", QyrRingsSheet);
#ifdef QYR_HAVE_RDKIT
  if (haveSdf) {
    Register("PeerReadSDUnsanitised", PeerReadSDUnsanitised);
    Register("PeerReadSDSanitised", PeerReadSDSanitised);
    Register("PeerSubstruct", PeerSubstruct);
  }
  Register("PeerRingsCage", PeerRingsCage);
  Register("PeerRingsSheet", PeerRingsSheet);
#endif
  qyr::bench::Initialize(argc, argv);
  qyr::bench::TMedianReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  // Each row names our benchmark then RDKit's; the ratio is the first median over the second.
  qyr::bench::PrintRatios(rep, "Library / RDKit (medians; targets: read <= 1, search and rings <= 2):",
                          {{"read SD (unsanitised)", "QyrReadSD", "PeerReadSDUnsanitised"},
                           {"read SD (RDKit sanitised)", "QyrReadSD", "PeerReadSDSanitised"},
                           {"3 queries x records", "QyrSubstruct", "PeerSubstruct"},
                           {"ring set, C60 cage", "QyrRingsCage", "PeerRingsCage"},
                           {"ring set, 63-atom sheet", "QyrRingsSheet", "PeerRingsSheet"}});
  return 0;
}
