// The calibrated map control: calibration points, model fits and coordinate conversion.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>

#include "geo/QYR_geomap.h"
#include "geo/internal/QYR_geomap_fit.h"
#include "math/QYR_math2.h"
#include "math/QYR_matrix.h"
#include "math/QYR_vector.h"

namespace qyr {

namespace {

// Keeps a map image's calibration and converts between its pixels and geographic coordinates.
// Points are stored either on graticule lines (cmParabolicIp) or as quads that pair a latitude and
// longitude, or a northing and easting, with a pixel. Each add or remove edits FCalibData and then
// refits: RunModelFit fits the selected model, RecalcGratMat rebuilds the line matrix, and
// CalcExtentsAndResolution converts the corners, before DoPaint. FModelFitted gates every
// conversion except cmParabolicIp, which reads FGratMat directly. The last removed point is kept
// so RestoreLastDeletedCalPoint can add it back once.
constexpr double kCalibPi = 3.14159265358979323846;

// The start of a message: the component by its Name, or by its class when it has none.
std::string CalibQuoted(const TComponent* c) {
  // An unnamed component is named by its class instead. Every EQYRGeoMapError message in this code
  // starts with this prefix.
  if (c->Name().empty()) return "Component (unnamed " + c->ClassName() + "): ";
  return "Component \"" + c->Name() + "\": ";
}

// ModelId indexes this by the enum's underlying value, so the order must follow TCalibModel's
// declaration.
constexpr std::array<std::string_view, 7> kModelIds = {"cmParabolicIp",       "cmBiquadraticPn", "cmConicConformal",
                                                       "cmMillerCylindrical", "cmEquiRect",      "cmUTM",
                                                       "cmUndefined"};

std::string_view ModelId(TCalibModel Model) {
  const auto m = static_cast<std::size_t>(Model);
  // The cast to size_t turns negative values into large ones, so any value outside the table gives
  // the fallback text instead of reading past the array.
  return m < kModelIds.size() ? kModelIds[m] : std::string_view("an unknown model");
}

// The refusal of a point overload that the current model does not take: it names the
// model and the models that take each kind of point.
std::string WrongModelForAdd(const TComponent* c, TCalibModel Model) {
  return CalibQuoted(c) + "current calibration model does not support this version of AddCalibPoint (CalibModel is " +
         std::string(ModelId(Model)) +
         "; points on graticule lines are taken by cmParabolicIp, points of latitude and longitude by "
         "cmBiquadraticPn, cmConicConformal, cmMillerCylindrical and cmEquiRect, points of northing and easting by "
         "cmUTM)";
}

std::string WrongModelForRemove(const TComponent* c, TCalibModel Model) {
  return CalibQuoted(c) + "current calibration model does not support this version of RemoveCalibPoint (CalibModel is " +
         std::string(ModelId(Model)) +
         "; points on graticule lines are removed under cmParabolicIp, the point nearest to a pixel under every "
         "model but cmUndefined)";
}

// Rounds a pixel coordinate; false for NaN, infinities and values beyond 32 bits.
bool PixelOf(double v, int32_t& out) {
  // The test is written as a negation so that NaN, which fails every comparison, is rejected too.
  // Values outside the bounds are refused before Round32 is reached.
  if (!(std::isfinite(v) && v >= -2147483648.0 && v <= 2147483647.0)) return false;
  out = Round32(v);
  return true;
}

// Least squares of Rows (one row of regressors per point) against Target; false when the
// solver fails.
template <std::size_t N>
bool SolveLS(const std::vector<std::array<double, N>>& Rows, const std::vector<double>& Target,
             std::array<double, N>& Out) {
  const int32_t m = static_cast<int32_t>(Rows.size());
  // With fewer points than unknowns the system is underdetermined and is refused. For example, the
  // degree-2 fit (N = 6) needs at least six quads.
  if (m < static_cast<int32_t>(N)) return false;
  TMatrix A(nullptr);
  TVector B(nullptr), X(nullptr), S(nullptr);
  // SetElem and Elem take the column first and the row second, and both indices start at 1. A
  // therefore has m rows, one per point, and N columns.
  A.Resize(static_cast<int32_t>(N), m);
  B.Resize(m);
  X.Resize(static_cast<int32_t>(N));
  S.Resize(static_cast<int32_t>(N));
  for (int32_t r = 1; r <= m; ++r) {
    for (int32_t c = 1; c <= static_cast<int32_t>(N); ++c) A.SetElem(c, r, Rows[r - 1][c - 1]);
    B.SetElem(r, Target[r - 1]);
  }
  bool nearSing = false;
  // nearSing is not read afterwards. Only a failing solver rejects the fit.
  if (!SolveBySingValDecomp(&A, &B, &X, &S, nearSing)) return false;
  for (int32_t c = 1; c <= static_cast<int32_t>(N); ++c) Out[c - 1] = X.Elem(c);
  return true;
}

// A variable of a fit brought near 1: (v - Centre) / 2^Exp, with Centre the middle of its
// values and 2^Exp the power of two just above half their spread.  Powers of two scale
// without rounding.
struct TFitAxis {
  double Centre = 0.0;
  int Exp = 0;

  // Example: for the values 10 and 30, Centre is 20 and half is 10. ilogb(10) is 3, so Exp is 4
  // and the divisor is 16, which is above 10. Of(30) is then 10 / 16 = 0.625.
  explicit TFitAxis(const std::vector<double>& Values) {
    // With no values, Centre 0 and Exp 0 make Of the identity.
    if (Values.empty()) return;
    const auto [lo, hi] = std::minmax_element(Values.begin(), Values.end());
    Centre = *lo / 2.0 + *hi / 2.0;  // halves first: the sum of two large ends overflows
    const double half = *hi / 2.0 - *lo / 2.0;
    // When all values are equal (half is 0), or when the spread is infinite, Exp stays 0 and only
    // the centring applies.
    if (half > 0.0 && std::isfinite(half)) Exp = std::ilogb(half) + 1;
  }
  double Of(double v) const {
    const double d = v - Centre;
    // If v - Centre overflows, for example with huge values of opposite sign, each term is scaled
    // first and then subtracted.
    return std::isfinite(d) ? std::ldexp(d, -Exp) : std::ldexp(v, -Exp) - std::ldexp(Centre, -Exp);
  }
};

// Least squares of Target against a polynomial in A and B, of degree 1 (N = 3: k1 + k2·a +
// k3·b) or 2 (N = 6: the same + k4·a² + k5·a·b + k6·b²); Out gets the polynomial's
// coefficients in A and B.  False when the solver fails.
//
// The fit works on A, B and Target each centred and brought near 1 (TFitAxis), and the
// polynomial found is then written in the values themselves.  Fitted as they stand, values
// far from 1 or far from zero against their spread (a range of 1e20 degrees, or of one
// degree at 1e6 degrees) give columns of very different sizes: the fit loses digits, and
// the solver, which takes singular values below 1e-14 of the largest for zero, drops the
// constant term with the small ones.
template <std::size_t N>
bool FitPolynomial(const std::vector<double>& A, const std::vector<double>& B, const std::vector<double>& Target,
                   std::array<double, N>& Out) {
  static_assert(N == 3 || N == 6);
  // Each variable gets its own centre and power of two. A, B and Target must have the same length,
  // since the loop is bounded by A alone.
  const TFitAxis sa(A), sb(B), st(Target);
  std::vector<std::array<double, N>> rows;
  std::vector<double> t;
  for (std::size_t i = 0; i < A.size(); ++i) {
    const double u = sa.Of(A[i]), v = sb.Of(B[i]);
    if constexpr (N == 3)
      rows.push_back({1.0, u, v});
    else
      rows.push_back({1.0, u, v, u * u, u * v, v * v});
    t.push_back(st.Of(Target[i]));
  }
  std::array<double, N> c{};
  if (!SolveLS(rows, t, c)) return false;
  // u = a·2^-ea + p, v = b·2^-eb + q, Target = Centre + 2^et·(the polynomial in u and v).
  const double p = -std::ldexp(sa.Centre, -sa.Exp), q = -std::ldexp(sb.Centre, -sb.Exp);
  // Worked example for N = 3: take a centred at 20 with Exp 4, and Target with Centre 0 and Exp 0.
  // Then p = -1.25, the constant is c0 - 1.25·c1 + c2·q, and the a-slope is c1 / 16. Quadratic
  // terms gain a further factor of 2^-Exp per variable, hence ea - sa.Exp.
  const int ea = st.Exp - sa.Exp, eb = st.Exp - sb.Exp;
  if constexpr (N == 3) {
    Out = {st.Centre + std::ldexp(c[0] + c[1] * p + c[2] * q, st.Exp), std::ldexp(c[1], ea), std::ldexp(c[2], eb)};
  } else {
    Out = {st.Centre + std::ldexp(c[0] + c[1] * p + c[2] * q + c[3] * p * p + c[4] * p * q + c[5] * q * q, st.Exp),
           std::ldexp(c[1] + 2.0 * c[3] * p + c[4] * q, ea),
           std::ldexp(c[2] + c[4] * p + 2.0 * c[5] * q, eb),
           std::ldexp(c[3], ea - sa.Exp),
           std::ldexp(c[4], ea - sb.Exp),
           std::ldexp(c[5], eb - sb.Exp)};
  }
  // Out is already written when this rejects a non-finite coefficient. FitMapPolynomials zeroes it
  // on failure.
  return std::all_of(Out.begin(), Out.end(), [](double k) { return std::isfinite(k); });
}

// The parabolic interpolation between graticule lines: of the lines of the given kind
// (1 parallels, 0 meridians), each a parabola across = c + d * along + e * along^2, the
// two nearest to the point give their values (column 2), interpolated linearly.
double InterpolateGratLines(const TMatrix& g, double kind, double along, double across, bool& valid) {
  // The columns of g are: 1 the kind, 2 the line value, 3 to 5 the parabola c, d, e. At least two
  // lines of each kind are needed, even though only one kind is used here.
  int32_t rows = g.NrOfRows(), nPar = 0, nMer = 0;
  // Any row whose kind is not exactly 1.0 counts as a meridian.
  for (int32_t i = 1; i <= rows; ++i) (g.Elem(1, i) == 1.0 ? nPar : nMer)++;
  if (nPar < 2 || nMer < 2) return 0.0;
  // For parallels, along is x and across is y. For meridians the two are swapped, which matches
  // the order in which RecalcGratMat enters the points.
  auto lineAt = [&](int32_t i) { return g.Elem(3, i) + g.Elem(4, i) * along + g.Elem(5, i) * along * along; };
  double dg = 1e20, de = 1e20;
  int32_t n = 0, m = 0;
  for (int32_t i = 1; i <= rows; ++i) {
    if (g.Elem(1, i) != kind) continue;
    double d = std::fabs(across - lineAt(i));
    // Keeps the nearest line n and the second nearest m. A new nearest pushes the old nearest into
    // second place.
    if (d < dg) {
      de = dg;
      m = n;
      dg = d;
      n = i;
    } else if (d < de) {
      de = d;
      m = i;
    }
  }
  // With fewer than two candidate lines, valid stays false.
  if (n == 0 || m == 0) return 0.0;
  double cn = lineAt(n), cm = lineAt(m);
  // Two lines crossing at this position would give a zero denominator.
  if (cn == cm) return 0.0;
  valid = true;
  // Example: line n has value 50 at y 100, line m has value 40 at y 200, and the point is at y
  // 150. The result is (50 - 40)·(150 - 200)/(100 - 200) + 40 = 45. Points outside both lines are
  // extrapolated.
  return (g.Elem(2, n) - g.Elem(2, m)) * (across - cm) / (cn - cm) + g.Elem(2, m);
}

}  // namespace

namespace detail {

template <std::size_t N>
bool FitMapPolynomials(const TCalibData& D, std::array<TMapPolynomial<N>, 2>& PixToGeo,
                       std::array<TMapPolynomial<N>, 2>& GeoToPix) {
  std::vector<double> lat, lon, mx, my;
  for (int32_t i = 1; i <= D.NumCalQuads; ++i) {
    const TCalQuad& q = D.CalQuads[i];
    lat.push_back(q.Latitude);
    lon.push_back(q.Longitude);
    mx.push_back(q.MapX);
    my.push_back(q.MapY);
  }
  // A failed fit is zeroed, so conversions yield constants rather than partial coefficients.
  const auto fit = [](const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& t,
                      TMapPolynomial<N>& out) {
    if (FitPolynomial(a, b, t, out)) return true;
    out = {};
    return false;
  };
  // Pixel to geographic fits take (MapX, MapY) as inputs, and geographic to pixel fits take
  // (Latitude, Longitude). Because each fit call sits before && ok, all four fits run even after
  // one has failed.
  bool ok = fit(mx, my, lat, PixToGeo[0]);
  ok = fit(mx, my, lon, PixToGeo[1]) && ok;
  ok = fit(lat, lon, mx, GeoToPix[0]) && ok;
  ok = fit(lat, lon, my, GeoToPix[1]) && ok;
  return ok;
}

// Explicit instantiations for degrees 1 and 2, the only values FitPolynomial's static_assert
// admits.
template bool FitMapPolynomials<3>(const TCalibData&, std::array<TMapPolynomial<3>, 2>&,
                                   std::array<TMapPolynomial<3>, 2>&);
template bool FitMapPolynomials<6>(const TCalibData&, std::array<TMapPolynomial<6>, 2>&,
                                   std::array<TMapPolynomial<6>, 2>&);

}  // namespace detail

// ---------------------------------------------------------------- recalculation

void TGeoMap::RunModelFit() {
  switch (FCalibModel) {
    case TCalibModel::cmBiquadraticPn: CalcBiquadraticCalibration(); break;
    case TCalibModel::cmConicConformal: CalcConicCalibration(); break;
    case TCalibModel::cmMillerCylindrical: CalcMillerCylCalibration(); break;
    case TCalibModel::cmEquiRect:
    // UTM quads hold northing and easting in place of latitude and longitude, so they use the same
    // degree-1 fit.
    case TCalibModel::cmUTM: CalcEquiRectCalibration(); break;
    // cmParabolicIp counts as fitted because its conversions interpolate FGratMat. Any other model
    // is left unfitted.
    default: FModelFitted = FCalibModel == TCalibModel::cmParabolicIp; break;
  }
}

void TGeoMap::RecalcCalibration() {
  // The matrix and the model are rebuilt before the extents, because CalcExtentsAndResolution
  // converts through both.
  RecalcGratMat();
  RunModelFit();
  CalcExtentsAndResolution();
  DoPaint();
}

bool TGeoMap::RecalcGratMat() {
  int32_t n = FCalibData.NumCalLines;
  // std::max keeps at least one row even when there are no lines.
  FGratMat->Resize(5, std::max(n, 1));
  FGratMat->Fill(0.0);
  int32_t nPar = 0, nMer = 0;
  for (int32_t i = 1; i <= n; ++i) {
    const TCalibLine& L = FCalibData.CalLines[i];
    bool parallel = L.LineType == TGratLineKind::gtlParallel;
    FGratMat->SetElem(1, i, parallel ? 1.0 : 0.0);
    FGratMat->SetElem(2, i, L.LineValue);
    // Columns 3 to 5 of a line that cannot be fitted stay 0.
    if (L.NumPoints > 2) {
      TCurveFit cf(nullptr);
      for (int32_t k = 1; k <= L.NumPoints; ++k) {
        // Parallels fit y as a function of x, and meridians fit x as a function of y. Each line is
        // thus a function of the coordinate it runs along.
        if (parallel)
          cf.EnterStatValue(L.CalPoints[k].X, L.CalPoints[k].Y);
        else
          cf.EnterStatValue(L.CalPoints[k].Y, L.CalPoints[k].X);
      }
      double c0 = 0, c1 = 0, c2 = 0, q = 0;
      try {
        cf.CalcParabolFit(c0, c1, c2, q);
      } catch (const Exception&) {
        continue;  // all points on one abscissa: no parabola
      }
      if (!(std::isfinite(c0) && std::isfinite(c1) && std::isfinite(c2))) continue;
      FGratMat->SetElem(3, i, c0);
      FGratMat->SetElem(4, i, c1);
      FGratMat->SetElem(5, i, c2);
      (parallel ? nPar : nMer)++;
    }
  }
  // Unless at least two parallels and two meridians were fitted, the matrix shrinks to one zero
  // row. InterpolateGratLines and CalcPixelCoords then refuse to convert.
  if (nPar > 1 && nMer > 1) return true;
  FGratMat->Resize(5, 1);
  FGratMat->Fill(0.0);
  return false;
}

void TGeoMap::CalcEquiRectCalibration() {
  // Both directions are cleared first, so a skipped or failed fit leaves zero polynomials.
  FEquRectPLSP = {};
  FEquRectSPPL = {};
  FModelFitted = false;
  int32_t n = FCalibData.NumCalQuads;
  // Three quads are needed for three coefficients per polynomial.
  if (n < 3) return;
  FModelFitted = detail::FitMapPolynomials(FCalibData, FEquRectPLSP, FEquRectSPPL);
}

void TGeoMap::CalcBiquadraticCalibration() {
  FCalParsPLSP = {};
  FCalParsSPPL = {};
  FModelFitted = false;
  int32_t n = FCalibData.NumCalQuads;
  // Six quads are needed for the six coefficients of the quadratic.
  if (n < 6) return;
  FModelFitted = detail::FitMapPolynomials(FCalibData, FCalParsPLSP, FCalParsSPPL);
}

void TGeoMap::CalcMillerCylCalibration() {
  int32_t n = FCalibData.NumCalQuads;
  if (n < 3) {
    FModelFitted = false;
    return;
  }
  TCurveFit fx(nullptr), fy(nullptr);
  for (int32_t i = 1; i <= n; ++i) {
    const TCalQuad& q = FCalibData.CalQuads[i];
    // x is fitted as linear in longitude in radians, and y as linear in ln tan(pi/4 +
    // 0.4·latitude). The Miller factor of 1.25 is absorbed into the fitted slope. CalcLatitude and
    // CalcLongitude read index 0 and index 2 as the slopes.
    fx.EnterStatValue(q.Longitude * kCalibPi / 180.0, q.MapX);
    fy.EnterStatValue(std::log(std::tan(0.4 * q.Latitude * kCalibPi / 180.0 + kCalibPi / 4.0)), q.MapY);
  }
  // q only receives the fit quality.
  double q;
  try {
    fx.CalcLinFit(FMillercylPar[2], FMillercylPar[3], q);
    fy.CalcLinFit(FMillercylPar[0], FMillercylPar[1], q);
    // If CalcLinFit throws, earlier entries of FMillercylPar may already have been overwritten,
    // but FModelFitted is still false.
    FModelFitted = std::all_of(FMillercylPar.begin(), FMillercylPar.end(), [](double v) { return std::isfinite(v); });
  } catch (const Exception&) {
    FModelFitted = false;
  }
}

void TGeoMap::CalcConicCalibration() {
  int32_t n = FCalibData.NumCalQuads;
  if (n < 3) {
    FModelFitted = false;
    return;
  }
  // Finds the bounding box of the quad pixels. Its centre is the first guess for the apex.
  int32_t minX = GrafBmp->Width(), minY = GrafBmp->Height(), maxX = 0, maxY = 0;
  for (int32_t i = 1; i <= n; ++i) {
    minX = std::min(minX, FCalibData.CalQuads[i].MapX);
    maxX = std::max(maxX, FCalibData.CalQuads[i].MapX);
    minY = std::min(minY, FCalibData.CalQuads[i].MapY);
    maxY = std::max(maxY, FCalibData.CalQuads[i].MapY);
  }
  // The sum is taken in 64 bits so that two large coordinates cannot overflow.
  int64_t cx0 = (static_cast<int64_t>(minX) + maxX) / 2, cy0 = (static_cast<int64_t>(minY) + maxY) / 2;
  double best = 1e10;
  std::array<double, 6> bestPars{};
  bool found = false;
  // Evaluates one apex; false when it cannot be fitted (fewer than two quads off the
  // apex row for the angle fit).
  auto evaluate = [&](double cx, double cy, std::array<double, 6>& pars, double& score) {
    TCurveFit fd(nullptr), fa(nullptr);
    for (int32_t i = 1; i <= n; ++i) {
      const TCalQuad& q = FCalibData.CalQuads[i];
      double dx = q.MapX - cx, dy = q.MapY - cy;
      fd.EnterStatValue(std::sqrt(dx * dx + dy * dy), q.Latitude);
      if (q.MapY != cy) fa.EnterStatValue(std::atan(dx / dy), q.Longitude);
    }
    if (fa.NumData() < 2) return false;
    double k1, d1, k2, d2, fq;
    try {
      fd.CalcLinFit(k1, d1, fq);
      fa.CalcLinFit(k2, d2, fq);
    } catch (const Exception&) {
      return false;
    }
    double s1 = 0, s2 = 0;
    for (int32_t i = 1; i <= n; ++i) {
      const TCalQuad& q = FCalibData.CalQuads[i];
      double dx = q.MapX - cx, dy = q.MapY - cy;
      double r = q.Latitude - (k1 * std::sqrt(dx * dx + dy * dy) + d1);
      s1 += r * r;
      if (q.MapY != cy) {
        double a = q.Longitude - (k2 * std::atan(dx / dy) + d2);
        s2 += a * a;
      }
    }
    // The score is s1/n + s2/n. s2 is divided by n even when some quads were skipped.
    double r1 = std::sqrt(s1 / n), r2 = std::sqrt(s2 / n);
    score = r1 * r1 + r2 * r2;
    pars = {cx, cy, k1, d1, k2, d2};
    return std::isfinite(score);
  };
  // This is a coarse-to-fine search. Each round tries a 5×5 grid spaced step apart around the
  // current apex, and step halves by integer division: 1000000, 500000, ..., 3, 1. That gives 20
  // rounds and 500 evaluations. Scores of 1e10 or more are never accepted.
  for (int64_t step = 1000000; step > 0; step /= 2) {
    for (int i = -2; i <= 2; ++i)
      for (int j = -2; j <= 2; ++j) {
        std::array<double, 6> pars;
        double score;
        if (!evaluate(double(cx0 + i * step), double(cy0 + j * step), pars, score)) continue;
        if (score < best) {
          best = score;
          bestPars = pars;
          found = true;
        }
      }
    // Each round recentres on the best apex found so far. A later round replaces it only with a
    // strictly lower score.
    if (found) {
      cx0 = static_cast<int64_t>(std::nearbyint(bestPars[0]));
      cy0 = static_cast<int64_t>(std::nearbyint(bestPars[1]));
    }
  }
  // On failure FConicPars keeps its previous values, and only the flag says they are not in use.
  if (found) FConicPars = bestPars;
  FModelFitted = found;
}

// ---------------------------------------------------------------- conversions

double TGeoMap::CalcLatitude(int32_t x, int32_t y, bool& valid) const {
  valid = false;
  // An unfitted model returns 0 with valid false. cmParabolicIp always attempts interpolation.
  if (!FModelFitted && FCalibModel != TCalibModel::cmParabolicIp) return 0.0;
  switch (FCalibModel) {
    case TCalibModel::cmParabolicIp: return InterpolateGratLines(*FGratMat, 1.0, x, y, valid);
    case TCalibModel::cmBiquadraticPn:
      valid = true;
      return detail::PolynomialAt(FCalParsPLSP[0], x, y);
    case TCalibModel::cmConicConformal: {
      double dx = x - FConicPars[0], dy = y - FConicPars[1];
      valid = true;
      return FConicPars[2] * std::sqrt(dx * dx + dy * dy) + FConicPars[3];
    }
    case TCalibModel::cmMillerCylindrical:
      // A zero y-slope cannot be inverted.
      if (FMillercylPar[0] == 0.0) return 0.0;
      valid = true;
      // This inverts the Miller fit: the latitude in radians is (atan(e^eta) - pi/4)/0.4.
      // Multiplying by 180/pi gives degrees, and 180/0.4 = 450.
      return (std::atan(std::exp((y - FMillercylPar[1]) / FMillercylPar[0])) - kCalibPi / 4.0) * 450.0 / kCalibPi;
    case TCalibModel::cmEquiRect:
      valid = true;
      return detail::PolynomialAt(FEquRectPLSP[0], x, y);
    case TCalibModel::cmUTM: {
      // The UTM fit stores northing in polynomial 0 and easting in polynomial 1, because quads
      // keep them in their Latitude and Longitude fields.
      double N = detail::PolynomialAt(FEquRectPLSP[0], x, y);
      double E = detail::PolynomialAt(FEquRectPLSP[1], x, y);
      double lat, lon;
      UTMToLatLong(E, N, FCalibData.UTMZone, FCalibData.UTMSouth, FCalibData.Ellipsoid, lat, lon);
      valid = true;
      return lat;
    }
    default: return 0.0;
  }
}

double TGeoMap::CalcLongitude(int32_t x, int32_t y, bool& valid) const {
  valid = false;
  if (!FModelFitted && FCalibModel != TCalibModel::cmParabolicIp) return 0.0;
  switch (FCalibModel) {
    // Meridians are fitted as x over y, so along is y and across is x.
    case TCalibModel::cmParabolicIp: return InterpolateGratLines(*FGratMat, 0.0, y, x, valid);
    case TCalibModel::cmBiquadraticPn:
      valid = true;
      return detail::PolynomialAt(FCalParsPLSP[1], x, y);
    case TCalibModel::cmConicConformal:
      valid = true;
      // The inverse of the angle fit in CalcConicCalibration: longitude is linear in atan(dx/dy)
      // around the apex.
      return FConicPars[4] * std::atan((x - FConicPars[0]) / (y - FConicPars[1])) + FConicPars[5];
    case TCalibModel::cmMillerCylindrical:
      if (FMillercylPar[2] == 0.0) return 0.0;
      valid = true;
      return (x - FMillercylPar[3]) / FMillercylPar[2] * 180.0 / kCalibPi;
    case TCalibModel::cmEquiRect:
      valid = true;
      return detail::PolynomialAt(FEquRectPLSP[1], x, y);
    case TCalibModel::cmUTM: {
      double N = detail::PolynomialAt(FEquRectPLSP[0], x, y);
      double E = detail::PolynomialAt(FEquRectPLSP[1], x, y);
      double lat, lon;
      UTMToLatLong(E, N, FCalibData.UTMZone, FCalibData.UTMSouth, FCalibData.Ellipsoid, lat, lon);
      valid = true;
      return lon;
    }
    default: return 0.0;
  }
}

bool TGeoMap::CalcPixelCoords(double Lat, double Long, int32_t& x, int32_t& y) const {
  if (FCalibModel == TCalibModel::cmUndefined) return false;
  if (!FModelFitted && FCalibModel != TCalibModel::cmParabolicIp) return false;
  double fx = 0, fy = 0;
  switch (FCalibModel) {
    case TCalibModel::cmParabolicIp: {
      int32_t rows = FGratMat->NrOfRows();
      // Four rows is the least that can hold two parallels and two meridians.
      if (rows <= 3) return false;
      // Picks the two lines whose values, not pixel positions, are nearest to v. Those two values
      // must differ, or the interpolation below would divide by zero.
      auto nearest = [&](double kind, double v, int32_t& g, int32_t& e) {
        double dg = 1e20, de = 1e20;
        g = e = 0;
        for (int32_t i = 1; i <= rows; ++i) {
          if (FGratMat->Elem(1, i) != kind) continue;
          double d = std::fabs(v - FGratMat->Elem(2, i));
          if (d < dg) {
            de = dg;
            e = g;
            dg = d;
            g = i;
          } else if (d < de) {
            de = d;
            e = i;
          }
        }
        return g != 0 && e != 0 && FGratMat->Elem(2, g) != FGratMat->Elem(2, e);
      };
      int32_t pg, pe, mg, me;
      if (!nearest(1.0, Lat, pg, pe) || !nearest(0.0, Long, mg, me)) return false;
      double P[3], M[3];
      for (int k = 0; k < 3; ++k) {
        // The coefficients are interpolated linearly by line value. With parallels at 40 and 50
        // and Lat 45, P lies halfway between their parabolas. P gives y over x for this latitude,
        // and M gives x over y for this longitude.
        P[k] = (FGratMat->Elem(3 + k, pg) - FGratMat->Elem(3 + k, pe)) * (Lat - FGratMat->Elem(2, pe)) /
                   (FGratMat->Elem(2, pg) - FGratMat->Elem(2, pe)) +
               FGratMat->Elem(3 + k, pe);
        M[k] = (FGratMat->Elem(3 + k, mg) - FGratMat->Elem(3 + k, me)) * (Long - FGratMat->Elem(2, me)) /
                   (FGratMat->Elem(2, mg) - FGratMat->Elem(2, me)) +
               FGratMat->Elem(3 + k, me);
      }
      // Finds the crossing of the two curves by alternating y = P(x) and x = M(y), starting at x =
      // 500. There is no convergence test: the result is the 15th iterate, unless both coordinates
      // exceed 50000 in magnitude first.
      fx = 500.0;
      fy = 0.0;
      for (int i = 0; i < 15; ++i) {
        fy = P[0] + P[1] * fx + P[2] * fx * fx;
        fx = M[0] + M[1] * fy + M[2] * fy * fy;
        if (std::fabs(fx) > 50000.0 && std::fabs(fy) > 50000.0) return false;
      }
      break;
    }
    case TCalibModel::cmBiquadraticPn:
      fx = detail::PolynomialAt(FCalParsSPPL[0], Lat, Long);
      fy = detail::PolynomialAt(FCalParsSPPL[1], Lat, Long);
      break;
    case TCalibModel::cmConicConformal: {
      double k1 = FConicPars[2], d1 = FConicPars[3], k2 = FConicPars[4], d2 = FConicPars[5];
      if (k1 == 0.0 || k2 == 0.0) {
        x = y = 0;
        return true;
      }
      // Inverts the angle and distance fits. 1/sqrt(tan² + 1) is |cos th|, so dy is the vertical
      // offset from the apex. The sign is taken from the hemisphere of Lat. x is then derived from
      // the rounded y.
      double th = (Long - d2) / k2, r = (Lat - d1) / k1;
      double t = std::tan(th);
      double dy = r / std::sqrt(t * t + 1.0);
      if (!PixelOf(Lat >= 0.0 ? FConicPars[1] + dy : FConicPars[1] - dy, y)) return false;
      return PixelOf(t * (y - FConicPars[1]) + FConicPars[0], x);
    }
    case TCalibModel::cmMillerCylindrical:
      fx = Long * kCalibPi / 180.0 * FMillercylPar[2] + FMillercylPar[3];
      fy = std::log(std::tan(0.4 * Lat * kCalibPi / 180.0 + kCalibPi / 4.0)) * FMillercylPar[0] + FMillercylPar[1];
      break;
    case TCalibModel::cmEquiRect:
      fx = detail::PolynomialAt(FEquRectSPPL[0], Lat, Long);
      fy = detail::PolynomialAt(FEquRectSPPL[1], Lat, Long);
      break;
    case TCalibModel::cmUTM: {
      int32_t zone;
      double E, N;
      // The zone computed here is not compared with FCalibData.UTMZone. The polynomials take
      // northing first, as they were fitted.
      LatLongToUTM(Lat, Long, FCalibData.Ellipsoid, zone, E, N);
      fx = detail::PolynomialAt(FEquRectSPPL[0], N, E);
      fy = detail::PolynomialAt(FEquRectSPPL[1], N, E);
      break;
    }
    default: return false;
  }
  int32_t ix, iy;
  // x and y are left untouched when either value cannot be a pixel.
  if (!PixelOf(fx, ix) || !PixelOf(fy, iy)) return false;
  x = ix;
  y = iy;
  return true;
}

bool TGeoMap::CalcPixelCoordsUTM(double Northing, double Easting, int32_t& x, int32_t& y) const {
  x = y = 0;
  if (FCalibModel != TCalibModel::cmUTM || !FModelFitted) return false;
  const auto& S = FEquRectSPPL;
  int32_t ix, iy;
  // Each degree-1 polynomial holds its constant at index 0, the northing coefficient at 1 and the
  // easting coefficient at 2.
  if (!PixelOf(S[0][0] + S[0][1] * Northing + S[0][2] * Easting, ix) ||
      !PixelOf(S[1][0] + S[1][1] * Northing + S[1][2] * Easting, iy))
    return false;
  x = ix;
  y = iy;
  return true;
}

std::optional<int32_t> TGeoMap::CalcUTMyFromNorthingX(double Northing, int32_t x) const {
  const auto& S = FEquRectSPPL;
  // Solves the x polynomial for the easting at this northing and x, then evaluates the y
  // polynomial. A zero easting coefficient makes E, or the product, non-finite, and PixelOf turns
  // that into nullopt.
  double E = (x - S[0][0] - S[0][1] * Northing) / S[0][2];
  int32_t r;
  if (!PixelOf(S[1][0] + S[1][1] * Northing + S[1][2] * E, r)) return std::nullopt;
  return r;
}

std::optional<int32_t> TGeoMap::CalcUTMxFromEastingY(double Easting, int32_t y) const {
  const auto& S = FEquRectSPPL;
  // The mirror of CalcUTMyFromNorthingX: the northing is solved from the y polynomial, and x is
  // evaluated from it.
  double N = (y - S[1][0] - S[1][2] * Easting) / S[1][1];
  int32_t r;
  if (!PixelOf(S[0][0] + S[0][1] * N + S[0][2] * Easting, r)) return std::nullopt;
  return r;
}

void TGeoMap::CalcExtentsAndResolution() {
  int32_t W = GrafBmp->Width(), H = GrafBmp->Height();
  bool v;
  // The valid flag is discarded, so a corner that cannot be converted is stored as 0, 0. The
  // corners are taken at W and H, one past the last pixel.
  auto pos = [&](TCorners c, int32_t x, int32_t y) {
    FCalibData.Corners[c] = TCoords{CalcLatitude(x, y, v), CalcLongitude(x, y, v)};
  };
  pos(TCorners::gcoTopLeft, 0, 0);
  pos(TCorners::gcoBottomLeft, 0, H);
  pos(TCorners::gcoBottomRight, W, H);
  pos(TCorners::gcoTopRight, W, 0);
  if (W < 1) {
    FCalibData.Resolution = 0.0;
    return;
  }
  // Resolution is measured across the middle row, from the left edge to the right edge.
  double pl = CalcLatitude(0, H / 2, v), ll = CalcLongitude(0, H / 2, v);
  double pr = CalcLatitude(W, H / 2, v), lr = CalcLongitude(W, H / 2, v);
  double D = SphereGreatCircleDist(6378000.0, pl, ll, pr, lr);
  // A great-circle distance never exceeds half the circumference. Spans of more than 180 or 360
  // degrees of longitude therefore add half or all of 2·pi·6378000 m, giving metres per pixel.
  if (lr - ll > 360.0)
    D += 40074155.88919140255;
  else if (lr - ll > 180.0)
    D += 20037077.944595701276;
  FCalibData.Resolution = D / W;
}

void TGeoMap::CalibQuality(double& QualX, double& QualY) const {
  QualX = QualY = 0.0;
  if (FCalibModel == TCalibModel::cmParabolicIp || FCalibModel == TCalibModel::cmUndefined) return;
  // Three quads are needed, and graticule-line calibrations have no quads to check.
  if (FCalibData.NumCalQuads < 3) return;
  TCurveFit fx(nullptr), fy(nullptr);
  for (int32_t i = 1; i <= FCalibData.NumCalQuads; ++i) {
    const TCalQuad& q = FCalibData.CalQuads[i];
    int32_t x = 0, y = 0;
    // Each quad's stored position is projected back to a pixel and paired with the pixel it was
    // clicked at. UTM quads hold northing and easting, so the UTM conversion is used for them. A
    // failed conversion leaves 0, 0 in the sample.
    if (FCalibModel == TCalibModel::cmUTM)
      CalcPixelCoordsUTM(q.Latitude, q.Longitude, x, y);
    else
      CalcPixelCoords(q.Latitude, q.Longitude, x, y);
    fx.EnterStatValue(q.MapX, x);
    fy.EnterStatValue(q.MapY, y);
  }
  int32_t nd;
  double mx, my, sx, sy, md, sd, r;
  fx.CalcStatistics(nd, mx, my, sx, sy, md, sd, r);
  // QualX and QualY take the sd output of CalcStatistics over the (measured, predicted) pairs.
  QualX = sd;
  fy.CalcStatistics(nd, mx, my, sx, sy, md, sd, r);
  QualY = sd;
}

TPoint TGeoMap::ControlToMapImage(const TPoint& APoint) const {
  // Control to image: divide by FMagnify, round, then shift by FTopLeft. With FMagnify 2 and
  // FTopLeft (100, 50), control (40, 20) becomes (120, 60), and MapImageToControl maps it back.
  return TPoint{Round32(APoint.X / FMagnify) + FTopLeft.X, Round32(APoint.Y / FMagnify) + FTopLeft.Y};
}

TPoint TGeoMap::MapImageToControl(const TPoint& APoint) const {
  return TPoint{Round32((APoint.X - FTopLeft.X) * FMagnify), Round32((APoint.Y - FTopLeft.Y) * FMagnify)};
}

// ---------------------------------------------------------------- points

bool TGeoMap::AddCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX, int32_t PixPosY) {
  if (FCalibModel != TCalibModel::cmParabolicIp) throw EQYRGeoMapError(WrongModelForAdd(this, FCalibModel));
  int32_t line = 0;
  // Looks for a line of the same kind and exactly the same value. Doubles are compared with ==.
  for (int32_t i = 1; i <= FCalibData.NumCalLines && line == 0; ++i)
    if (FCalibData.CalLines[i].LineType == GratLineKind && FCalibData.CalLines[i].LineValue == LineValue) line = i;
  // A new line is made only if there is room. Otherwise line stays 0 and the point is dropped.
  if (line == 0 && FCalibData.NumCalLines < MaxCalLines) {
    line = ++FCalibData.NumCalLines;
    FCalibData.CalLines[line] = TCalibLine{GratLineKind, LineValue, 0, {}};
  }
  bool stored = false;
  if (line != 0 && FCalibData.CalLines[line].NumPoints < MaxCalPointsPerLine) {
    TCalibLine& L = FCalibData.CalLines[line];
    // Indices start at 1, so the count is raised before the store.
    L.CalPoints[++L.NumPoints] = TPoint{PixPosX, PixPosY};
    stored = true;
  }
  // Recalculation and repainting happen even when nothing was stored. The return value tells
  // whether the point was kept.
  RecalcCalibration();
  return stored;
}

bool TGeoMap::AddQuad(const TCalQuad& Quad) {
  bool stored = false;
  // When the quad array is full, the quad is dropped but the control still repaints. Quads do not
  // affect FGratMat, so no RecalcGratMat is needed.
  if (FCalibData.NumCalQuads < MaxCalQuads) {
    FCalibData.CalQuads[++FCalibData.NumCalQuads] = Quad;
    RunModelFit();
    CalcExtentsAndResolution();
    stored = true;
  }
  DoPaint();
  return stored;
}

bool TGeoMap::AddCalibPoint(double Latit, double Longit, int32_t PixPosX, int32_t PixPosY) {
  if (FCalibModel != TCalibModel::cmBiquadraticPn && FCalibModel != TCalibModel::cmConicConformal &&
      FCalibModel != TCalibModel::cmMillerCylindrical && FCalibModel != TCalibModel::cmEquiRect)
    throw EQYRGeoMapError(WrongModelForAdd(this, FCalibModel));
  return AddQuad(TCalQuad{Latit, Longit, PixPosX, PixPosY});
}

bool TGeoMap::AddCalibPoint(double Northing, double Easting, int32_t Zone, THemisphere Hemisphere, int32_t PixPosX,
                            int32_t PixPosY) {
  if (FCalibModel != TCalibModel::cmUTM) throw EQYRGeoMapError(WrongModelForAdd(this, FCalibModel));
  // The zone and hemisphere must equal those of the calibration. ClearCalibData sets UTMZone to
  // -1, so any other zone throws until UTMZone is set again.
  if (Zone != FCalibData.UTMZone || (Hemisphere == THemisphere::hemiSouth) != FCalibData.UTMSouth)
    throw EQYRGeoMapError(CalibQuoted(this) + "UTM zone parameter changed");
  // Northing and easting are stored in the quad's Latitude and Longitude fields.
  return AddQuad(TCalQuad{Northing, Easting, PixPosX, PixPosY});
}

// Removes by moving the last point into the gap, so point order is not kept. An emptied line is
// replaced in the same way by the last line. Both indices must be valid.
void TGeoMap::RemoveLinePoint(int32_t Line, int32_t Point) {
  TCalibLine& L = FCalibData.CalLines[Line];
  L.CalPoints[Point] = L.CalPoints[L.NumPoints];
  --L.NumPoints;
  if (L.NumPoints == 0) {
    FCalibData.CalLines[Line] = FCalibData.CalLines[FCalibData.NumCalLines];
    --FCalibData.NumCalLines;
  }
}

bool TGeoMap::RemoveCalibPoint(int32_t PixPosX, int32_t PixPosY) {
  bool removed = false;
  // Squared distance in double. Only the order of distances matters, and doubles avoid integer
  // overflow.
  auto dist = [&](int32_t x, int32_t y) {
    double dx = double(x) - PixPosX, dy = double(y) - PixPosY;
    return dx * dx + dy * dy;
  };
  if (FCalibModel == TCalibModel::cmUndefined) return false;
  if (FCalibModel == TCalibModel::cmParabolicIp) {
    double best = std::numeric_limits<double>::max();
    int32_t bl = 0, bp = 0;
    for (int32_t i = 1; i <= FCalibData.NumCalLines; ++i)
      for (int32_t k = 1; k <= FCalibData.CalLines[i].NumPoints; ++k) {
        double d = dist(FCalibData.CalLines[i].CalPoints[k].X, FCalibData.CalLines[i].CalPoints[k].Y);
        // The strict comparison keeps the first of several equally near points.
        if (d < best) {
          best = d;
          bl = i;
          bp = k;
        }
      }
    if (bl != 0) {
      const TCalibLine& L = FCalibData.CalLines[bl];
      // Only the removed point is kept, as point 1 of a one-point line with its kind and value.
      // Each removal overwrites it, so only one step can be undone.
      FParaIpOops = TCalibLine{L.LineType, L.LineValue, 1, {}};
      FParaIpOops.CalPoints[1] = L.CalPoints[bp];
      FRestoreParaIpOK = true;
      // Runs after the copy because RemoveLinePoint overwrites the slot.
      RemoveLinePoint(bl, bp);
      removed = true;
    }
  } else {
    double best = std::numeric_limits<double>::max();
    int32_t bq = 0;
    for (int32_t i = 1; i <= FCalibData.NumCalQuads; ++i) {
      double d = dist(FCalibData.CalQuads[i].MapX, FCalibData.CalQuads[i].MapY);
      if (d < best) {
        best = d;
        bq = i;
      }
    }
    if (bq != 0) {
      FBiQuadOops = FCalibData.CalQuads[bq];
      FRestoreBiQuadOK = true;
      // The last quad fills the gap, so the order of quads changes.
      FCalibData.CalQuads[bq] = FCalibData.CalQuads[FCalibData.NumCalQuads];
      --FCalibData.NumCalQuads;
      removed = true;
    }
  }
  if (removed) RecalcCalibration();
  return removed;
}

bool TGeoMap::RemoveCalibPoint(TGratLineKind GratLineKind, double LineValue, int32_t PixPosX, int32_t PixPosY) {
  if (FCalibModel != TCalibModel::cmParabolicIp) throw EQYRGeoMapError(WrongModelForRemove(this, FCalibModel));
  for (int32_t i = 1; i <= FCalibData.NumCalLines; ++i) {
    const TCalibLine& L = FCalibData.CalLines[i];
    if (L.LineType != GratLineKind || L.LineValue != LineValue) continue;
    for (int32_t k = 1; k <= L.NumPoints; ++k)
      if (L.CalPoints[k].X == PixPosX && L.CalPoints[k].Y == PixPosY) {
        RemoveLinePoint(i, k);
        RecalcCalibration();
        return true;
      }
    // Only the first line with this kind and value is searched. AddCalibPoint never creates two
    // such lines.
    return false;
  }
  return false;
}

void TGeoMap::RestoreLastDeletedCalPoint() {
  if (FCalibModel == TCalibModel::cmParabolicIp) {
    if (!FRestoreParaIpOK) return;
    // The flag is cleared first, so a second call does nothing.
    FRestoreParaIpOK = false;
    // The point goes back to the line of its kind and value, which is recreated if it was removed.
    // It may land at a different index.
    AddCalibPoint(FParaIpOops.LineType, FParaIpOops.LineValue, FParaIpOops.CalPoints[1].X,
                  FParaIpOops.CalPoints[1].Y);
  } else if (FCalibModel != TCalibModel::cmUndefined) {
    if (!FRestoreBiQuadOK) return;
    FRestoreBiQuadOK = false;
    AddQuad(FBiQuadOops);
  }
}

void TGeoMap::ClearCalibData() {
  FCalibData.NumCalLines = 0;
  // Only the counts are reset. The points stay in the arrays but are unreachable.
  for (int32_t i = 1; i <= MaxCalLines; ++i) FCalibData.CalLines[i].NumPoints = 0;
  FCalibData.Corners = TCornerArray{};
  FCalibData.Resolution = 0.0;
  FCalibData.UTMZone = -1;
  FCalibData.UTMSouth = false;
  FCalibData.Ellipsoid = TGeoEllipsoid::gelWGS84;
  FGratMat->Resize(5, 1);
  FGratMat->Fill(0.0);
  for (int32_t i = 1; i <= MaxCalQuads; ++i) FCalibData.CalQuads[i] = TCalQuad{};
  FCalibData.NumCalQuads = 0;
  FEquRectSPPL = {};
  FEquRectPLSP = {};
  FCalParsPLSP = {};
  FCalParsSPPL = {};
  // cmParabolicIp counts as fitted with no data, as in RunModelFit. Conversions then still refuse,
  // because the matrix has one zero row.
  FModelFitted = FCalibModel == TCalibModel::cmParabolicIp;
  DoPaint();
}

}  // namespace qyr
