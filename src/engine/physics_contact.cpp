// Coin contacts against flat faces. Bullet's cylinder is a core cylinder
// rounded by its margin, a box likewise; a face is the flat part of the
// rounded surface, its plane the core's face pushed out by the margin.
//
// Why this is exact: the shape that owns a face lies wholly behind the face's
// plane, so the other shape's height over the plane is a lower bound of their
// distance, and it is the distance itself when the other shape's lowest point
// lies over the flat part of the face. That lowest point of a coin is a rim
// point of the cap turned to the face. For an overlap the face normal is the
// shortest way out (what Bullet's penetration query finds) while the coin's
// centre is in front of the face and the overlap is shallower than the way
// out sideways, past the face's rim; deeper ones are the query's.
#include "engine/physics_contact.h"

namespace tv::contact {

namespace {

// A cap tilted less than this (the sine) lies flat on the face: its rim
// heights differ by at most a hundredth, and its points are rim points fixed
// in the coin, so that the manifold finds the same ones on the next substep
// and the solver starts from their last impulses.
constexpr btScalar kFlat = btScalar(0.02);

// A flat coin rests on three rim points a third of the rim apart: they hold
// it as well as four, and each point costs the solver rows of its own.
constexpr int kRimPoints = 3;

// A coin whose axis is within this (the cosine) of lying along the face
// stands on its edge: both caps' rims touch.
constexpr btScalar kOnEdge = btScalar(0.2);

// Two caps that part the coins by amounts this close give the same answer;
// the second coin's is taken, so the points stay the same from substep to
// substep instead of swapping between two sets.
constexpr btScalar kTie = btScalar(2e-3);

// Points this far above the lowest one are left out: a tilted coin would
// have to turn by more than it can in a substep to rest on them, and each
// point costs the solver rows of its own. A flat cap's rim lies within it.
constexpr btScalar kSpread = btScalar(0.02);

// Coins resting on coins overlap by a few thousandths; an overlap deeper
// than this is a collision the general query sorts out.
constexpr btScalar kShallow = btScalar(0.02);

// Rim to rim and rim to side wall the nearest points are found by Newton
// steps on the rim angles, at most kSteps of them, done when a step turns a
// rim by less than kTurned (a ten-thousandth of the rim's length at most);
// a step is held to kLongest so that a poor start cannot throw it past the
// minimum. The answer stands when nothing of either core passes the plane
// across the line between the two points by more than kProof. Cores closer
// than kCoresTouch have no line between them to speak of.
constexpr int kSteps = 8;
constexpr btScalar kTurned = btScalar(1e-5);
constexpr btScalar kLongest = btScalar(0.5);
constexpr btScalar kCurved = btScalar(1e-3);
constexpr btScalar kProof = btScalar(2e-4);
constexpr btScalar kCoresTouch = btScalar(1e-4);

struct Coin {
  btVector3 centre;
  btVector3 axis;
  btVector3 side[2];  // the two radial axes
  btScalar radius;    // of the core
  btScalar half;      // half height of the core
  btScalar margin;
};

Coin coinOf(const btCylinderShape& shape, const btTransform& pose) {
  const int up = shape.getUpAxis();
  const btVector3 core = shape.getHalfExtentsWithoutMargin();
  const btMatrix3x3& basis = pose.getBasis();
  Coin c;
  c.centre = pose.getOrigin();
  c.axis = basis.getColumn(up);
  c.side[0] = basis.getColumn((up + 1) % 3);
  c.side[1] = basis.getColumn((up + 2) % 3);
  c.radius = core[up == 0 ? 1 : 0];
  c.half = core[up];
  c.margin = shape.getMargin();
  return c;
}

// The outer plane of a face: points x with normal . x == offset, the normal
// pointing out of the face, towards the coin.
struct Face {
  btVector3 normal;
  btScalar offset;
};

// The coin's lowest point over the face's plane, as a height (negative when
// below it).
btScalar lowest(const Coin& c, const Face& f) {
  const btScalar along = c.axis.dot(f.normal);
  const btScalar across = btSqrt(btMax(btScalar(0), btScalar(1) - along * along));
  return f.normal.dot(c.centre) - c.half * btFabs(along) - c.radius * across - c.margin - f.offset;
}

// Half the length of the coin's shadow on the unit axis u.
btScalar extentAlong(const Coin& c, const btVector3& u) {
  const btScalar along = btFabs(c.axis.dot(u));
  const btScalar across = btSqrt(btMax(btScalar(0), btScalar(1) - along * along));
  return (c.half + c.margin) * along + (c.radius + c.margin) * across;
}

// The centre of the coin's cap turned to the face.
btVector3 facingCap(const Coin& c, const Face& f) {
  return c.axis.dot(f.normal) >= 0 ? c.centre - c.axis * c.half : c.centre + c.axis * c.half;
}

// The i-th of the flat coin's fixed rim directions.
btVector3 rimDirection(const Coin& c, int i) {
  static const btScalar kCos[3] = {1, btScalar(-0.5), btScalar(-0.5)};
  static const btScalar kSin[3] = {0, btScalar(0.8660254), btScalar(-0.8660254)};
  return c.side[0] * kCos[i] + c.side[1] * kSin[i];
}

// Core points of the coin nearest the face, the lowest first: fixed rim
// points for a flat cap; for a tilted one the lowest rim point, the rim's
// quarters beside and opposite it (a coin nearly flat rests on them too) and
// the point under it on the other cap (a coin on its edge rests on both).
int nearestPoints(const Coin& c, const Face& f, btVector3* out) {
  const btVector3 cap = facingCap(c, f);
  const btScalar along = c.axis.dot(f.normal);
  const btVector3 slope = f.normal - c.axis * along;
  const btScalar across = slope.length();
  if (across < kFlat) {
    for (int i = 0; i < kRimPoints; ++i) out[i] = cap + rimDirection(c, i) * c.radius;
    return kRimPoints;
  }
  const btVector3 down = slope * (-1 / across);
  const btVector3 beside = c.axis.cross(down) * c.radius;
  out[0] = cap + down * c.radius;
  out[1] = cap + beside;
  out[2] = cap - beside;
  out[3] = cap - down * c.radius;
  // The other cap's rim is a lowest point only for a coin standing up; on a
  // tilted one it lies over the coin's own body.
  if (btFabs(along) > kOnEdge) return 4;
  out[4] = out[0] + (c.centre - cap) * 2;
  return 5;
}

// Where the core point p's rounded surface meets the face's plane, and how
// high over it that is.
btScalar heightOver(const Coin& c, const Face& f, const btVector3& p, btVector3& surface) {
  surface = p - f.normal * c.margin;
  return f.normal.dot(surface) - f.offset;
}

// Adds a point found over the face: `surface` on the coin, `height` over the
// plane. Bullet's normal and point belong to the second shape.
void addPoint(const Face& f, const btVector3& surface, btScalar height, bool faceIsSecond, Manifold& out) {
  if (faceIsSecond)
    out.add(surface - f.normal * height, height);
  else
    out.add(surface, height);
}

void setNormal(const Face& f, bool faceIsSecond, Manifold& out) {
  out.normal = faceIsSecond ? f.normal : -f.normal;
}

// ---------------------------------------------------------------------------
// Against a box

// The face the coin's centre is in front of, if the coin's whole shadow on it
// falls on its flat part; `inset` is how far inside the face's rim that
// shadow stays.
bool boxFace(const Coin& c, const btBoxShape& box, const btTransform& pose, Face& f, btScalar& inset) {
  const btVector3 core = box.getHalfExtentsWithoutMargin();
  const btScalar margin = box.getMargin();
  const btVector3 local = pose.invXform(c.centre);
  int face = 0;
  btScalar out = -BT_LARGE_FLOAT;
  for (int i = 0; i < 3; ++i) {
    const btScalar o = btFabs(local[i]) - core[i] - margin;
    if (o > out) {
      out = o;
      face = i;
    }
  }
  if (out <= 0) return false;
  const btMatrix3x3& basis = pose.getBasis();
  inset = 2 * (core[face] + margin);  // out through the far face
  for (int j = 0; j < 3; ++j)
    if (j != face) inset = btMin(inset, core[j] - btFabs(local[j]) - extentAlong(c, basis.getColumn(j)));
  if (inset < 0) return false;
  f.normal = local[face] >= 0 ? basis.getColumn(face) : -basis.getColumn(face);
  f.offset = f.normal.dot(pose.getOrigin()) + core[face] + margin;
  return true;
}

// ---------------------------------------------------------------------------
// Against another coin's cap

struct Cap {
  Face face;
  btVector3 centre;  // on the plane
  btScalar radius;   // of the flat part
  btScalar thickness;
};

Cap capOf(const Coin& owner, const btVector3& towards) {
  Cap k;
  k.face.normal = owner.axis.dot(towards - owner.centre) >= 0 ? owner.axis : -owner.axis;
  k.face.offset = k.face.normal.dot(owner.centre) + owner.half + owner.margin;
  k.centre = owner.centre + k.face.normal * (owner.half + owner.margin);
  k.radius = owner.radius;
  k.thickness = 2 * (owner.half + owner.margin);
  return k;
}

// How far inside the cap's flat part the point lies over it (negative when
// past its rim).
btScalar insetIn(const Cap& k, const btVector3& p) {
  const btVector3 d = p - k.centre;
  return k.radius - (d - k.face.normal * k.face.normal.dot(d)).length();
}

// The outer plane of the coin's cap turned to k (so nearly the reverse of
// k's normal), and the cosine between the two planes' normals.
struct FacingPlane {
  Face face;
  btScalar meet;
};

FacingPlane facingPlane(const Coin& c, const Cap& k) {
  const Face other = capOf(c, k.centre).face;
  return {other, other.normal.dot(k.face.normal)};
}

// The height over the cap's plane of the coin's facing cap, straight over
// the point x of the cap's plane.
btScalar capHeightOver(const FacingPlane& p, const btVector3& x) {
  return (p.face.offset - p.face.normal.dot(x)) / p.meet;
}

// Points of the cap's plane where a coin lying flat on it touches: where the
// coin's centre is well inside the cap, its fixed rim directions cut at
// the cap's rim; else the corners and the two tips of the lens the discs
// share. False where the discs do not overlap (coins rim to rim).
int flatPoints(const Coin& c, const Cap& k, btVector3* out, btScalar& inset) {
  const btVector3& n = k.face.normal;
  btVector3 offset = c.centre - k.centre;
  offset -= n * n.dot(offset);
  const btScalar d = offset.length();
  inset = c.radius + k.radius - d;  // the width of the lens
  if (d < btScalar(0.5) * k.radius) {
    for (int i = 0; i < kRimPoints; ++i) {
      btVector3 u = rimDirection(c, i);
      u = (u - n * n.dot(u)).normalized();
      const btScalar b = offset.dot(u);
      const btScalar exit = -b + btSqrt(btMax(btScalar(0), b * b - d * d + k.radius * k.radius));
      out[i] = k.centre + offset + u * btMin(c.radius, exit);
    }
    return kRimPoints;
  }
  if (d >= c.radius + k.radius) return 0;
  const btVector3 along = offset / d;
  const btScalar chord = (d * d + k.radius * k.radius - c.radius * c.radius) / (2 * d);
  const btScalar halfChord2 = k.radius * k.radius - chord * chord;
  if (halfChord2 <= 0) return 0;  // one disc inside the other: not coins alike
  const btVector3 across = n.cross(along) * btSqrt(halfChord2);
  out[0] = k.centre + along * chord + across;
  out[1] = k.centre + along * k.radius;
  out[2] = k.centre + along * chord - across;
  out[3] = k.centre + offset - along * c.radius;
  return 4;
}

// An overlap of two coins is taken along the cap's normal only while it is
// shallow and the coins overlap more across, along the line of their centres
// (the other coin's cap is the other candidate, tried as well). Coins dropped
// side by side and tilted meet rim through rim, and pushing those apart along
// a cap's normal would fling them.
bool shallow(const Coin& c, const Coin& owner, const Cap& k, btScalar deep) {
  if (deep <= 0) return true;
  if (deep > kShallow) return false;
  const btVector3& n = k.face.normal;
  const btVector3 d = c.centre - owner.centre;
  const btVector3 across = d - n * n.dot(d);
  const btScalar len = across.length();
  if (len <= SIMD_EPSILON) return true;
  const btVector3 u = across / len;
  return extentAlong(c, u) + extentAlong(owner, u) - len >= deep;
}

// The coin against the cap of `owner`, its lowest point `over` the cap's
// plane: false where that point does not lie over the cap, its centre is not
// in front of it, or they overlap too deeply to tell the way out.
bool onCap(const Coin& c, const Coin& owner, const Cap& k, btScalar over, btScalar reach, bool capIsSecond,
           Manifold& out) {
  const Face& f = k.face;
  if (f.normal.dot(c.centre) <= f.offset) return false;
  setNormal(f, capIsSecond, out);
  const btScalar along = c.axis.dot(f.normal);
  const btScalar deep = -over;  // of the overlap, if they overlap
  if (!shallow(c, owner, k, deep)) return false;
  const btScalar cutoff = btMin(reach, kSpread - deep);
  if (btScalar(1) - along * along < kFlat * kFlat) {
    btVector3 x[4];
    btScalar inset;
    const int n = flatPoints(c, k, x, inset);
    if (n == 0 || deep > inset) return false;
    const FacingPlane facing = facingPlane(c, k);
    for (int i = 0; i < n; ++i) {
      const btScalar h = capHeightOver(facing, x[i]);
      if (h < cutoff) addPoint(f, x[i] + f.normal * h, h, capIsSecond, out);
    }
    return true;
  }
  btVector3 p[5];
  const int n = nearestPoints(c, f, p);
  for (int i = 0; i < n; ++i) {
    btVector3 surface;
    const btScalar h = heightOver(c, f, p[i], surface);
    const btScalar inset = insetIn(k, surface);
    const bool over = inset >= 0;
    if (i == 0 && (!over || deep > inset)) return false;
    if (over && h < cutoff) addPoint(f, surface, h, capIsSecond, out);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Rim to rim

// A rim of the core: its centre, and its point as the radius vector from
// the centre, turned about the axis by Newton's steps.
struct Rim {
  btVector3 centre;
  btVector3 axis;
  btScalar radius;
};

// The rim of the cap turned to `towards`.
Rim rimOf(const Coin& c, const btVector3& towards) {
  const btScalar side = c.axis.dot(towards - c.centre) >= 0 ? c.half : -c.half;
  return {c.centre + c.axis * side, c.axis, c.radius};
}

// The radius vector of the rim's point nearest the direction d (false where
// d runs along the axis and every rim point is as near).
bool aimAt(const Rim& r, const btVector3& d, btVector3& radial) {
  const btVector3 across = d - r.axis * r.axis.dot(d);
  const btScalar len = across.length();
  if (len <= SIMD_EPSILON) return false;
  radial = across * (r.radius / len);
  return true;
}

// The radius vector turned about the rim's axis by `angle`.
btVector3 turned(const Rim& r, const btVector3& radial, btScalar angle) {
  return radial * btCos(angle) + r.axis.cross(radial) * btSin(angle);
}

// The least eigenvalue of the symmetric matrix [a c; c b].
btScalar leastCurvature(btScalar a, btScalar b, btScalar c) {
  const btScalar half = (a - b) / 2;
  return (a + b) / 2 - btSqrt(half * half + c * c);
}

btScalar held(btScalar step) {
  return btMax(-kLongest, btMin(kLongest, step));
}

// The core's point nearest p. A solid cylinder is a segment along its axis
// times a disc across it, and the nearest point of such a product is made of
// the nearest point of each.
btVector3 nearestOnCore(const Coin& c, const btVector3& p) {
  const btVector3 d = p - c.centre;
  const btScalar along = d.dot(c.axis);
  btVector3 across = d - c.axis * along;
  const btScalar len2 = across.length2();
  if (len2 > c.radius * c.radius) across *= c.radius / btSqrt(len2);
  return c.centre + c.axis * btMax(-c.half, btMin(c.half, along)) + across;
}

// How far the core reaches along the unit axis u.
btScalar coreReach(const Coin& c, const btVector3& u) {
  const btScalar along = c.axis.dot(u);
  const btScalar across = btSqrt(btMax(btScalar(0), btScalar(1) - along * along));
  return u.dot(c.centre) + c.half * btFabs(along) + c.radius * across;
}

// p on a's core and q on b's are the cores' nearest points when neither core
// passes the plane across the line between them: the plane then parts the
// cores by as much as p and q are apart. One point, as the distance query
// gives. False where the cores touch or the plane does not part them.
bool proven(const Coin& a, const Coin& b, const btVector3& p, const btVector3& q, btScalar reach, Manifold& out) {
  const btVector3 apart = p - q;  // from b towards a
  const btScalar gap = apart.length();
  if (gap < kCoresTouch) return false;
  const btVector3 n = apart / gap;
  const btScalar parted = -coreReach(a, -n) - coreReach(b, n);
  if (parted <= 0 || gap - parted > kProof) return false;
  const btScalar d = gap - a.margin - b.margin;
  out.normal = n;
  if (d < reach) out.add(q + n * b.margin, d);
  return true;
}

// The nearest points of two rims: Newton's steps on the two angles, from
// each rim's point aimed at the other's centre. False where the steps do not
// settle on a minimum.
bool nearestRims(const Rim& a, const Rim& b, btVector3& p, btVector3& q) {
  btVector3 ra;
  btVector3 rb;
  if (!aimAt(a, b.centre - a.centre, ra) || !aimAt(b, a.centre - b.centre, rb)) return false;
  for (int i = 0; i < kSteps; ++i) {
    const btVector3 ta = a.axis.cross(ra);  // each point's speed as its angle turns
    const btVector3 tb = b.axis.cross(rb);
    const btVector3 d = (a.centre + ra) - (b.centre + rb);
    // The gradient and Hessian of half the squared distance.
    const btScalar gs = d.dot(ta);
    const btScalar gt = -d.dot(tb);
    btScalar hss = ta.length2() - d.dot(ra);
    btScalar htt = tb.length2() + d.dot(rb);
    const btScalar hst = -ta.dot(tb);
    // Far from the minimum the Hessian need not curve up: it is lifted until
    // it does, and the step turns towards plain descent.
    const btScalar lift = btMax(btScalar(0), kCurved - leastCurvature(hss, htt, hst));
    hss += lift;
    htt += lift;
    const btScalar det = hss * htt - hst * hst;
    const btScalar ds = held((htt * gs - hst * gt) / det);
    const btScalar dt = held((hss * gt - hst * gs) / det);
    ra = turned(a, ra, -ds);
    rb = turned(b, rb, -dt);
    if (btFabs(ds) + btFabs(dt) < kTurned) {
      p = a.centre + ra;
      q = b.centre + rb;
      return true;
    }
  }
  return false;
}

// The point of the rim nearest the side wall of `wall`, taken as endless:
// Newton's steps on the rim angle for the least distance from the wall's
// axis. False where they do not settle on a minimum.
bool rimNearestWall(const Rim& r, const Coin& wall, btVector3& p) {
  btVector3 radial;
  if (!aimAt(r, wall.centre - r.centre, radial)) return false;
  for (int i = 0; i < kSteps; ++i) {
    const btVector3 t = r.axis.cross(radial);
    btVector3 w = r.centre + radial - wall.centre;
    w -= wall.axis * wall.axis.dot(w);
    const btScalar rho = w.length();
    if (rho <= SIMD_EPSILON) return false;
    const btVector3 u = w / rho;
    const btVector3 tAcross = t - wall.axis * wall.axis.dot(t);
    // The first and second derivatives of the distance from the axis.
    const btScalar d1 = u.dot(t);
    const btScalar d2 = (tAcross.length2() - d1 * d1) / rho - u.dot(radial);
    if (d2 <= 0) return false;
    const btScalar step = held(d1 / d2);
    radial = turned(r, radial, -step);
    if (btFabs(step) < kTurned) {
      p = r.centre + radial;
      return true;
    }
  }
  return false;
}

// The nearest points of two side walls whose axes cross: along the line
// square to both axes. False where the axes run alike or the points would
// lie past an end of either wall.
bool nearestWalls(const Coin& a, const Coin& b, btVector3& p, btVector3& q) {
  const btScalar c = a.axis.dot(b.axis);
  const btScalar skew = 1 - c * c;
  if (skew < kFlat * kFlat) return false;
  const btVector3 d = a.centre - b.centre;
  const btScalar da = a.axis.dot(d);
  const btScalar db = b.axis.dot(d);
  const btScalar s = (c * db - da) / skew;  // along a's axis
  const btScalar t = (db - c * da) / skew;  // along b's
  if (btFabs(s) > a.half || btFabs(t) > b.half) return false;
  const btVector3 onA = a.centre + a.axis * s;
  const btVector3 onB = b.centre + b.axis * t;
  const btVector3 line = onA - onB;
  const btScalar len = line.length();
  if (len <= a.radius + b.radius) return false;
  const btVector3 n = line / len;
  p = onA - n * a.radius;
  q = onB + n * b.radius;
  return true;
}

// Coins whose nearest points lie on their rims or side walls, by the
// candidates in turn: the two rims turned to each other, either coin's rim
// against the other's side wall, the two side walls. False where none holds,
// and the distance query takes the pair.
bool rimToRim(const Coin& a, const Coin& b, btScalar reach, Manifold& out) {
  const Rim ra = rimOf(a, b.centre);
  const Rim rb = rimOf(b, a.centre);
  btVector3 p;
  btVector3 q;
  if (nearestRims(ra, rb, p, q) && proven(a, b, p, q, reach, out)) return true;
  if (rimNearestWall(ra, b, p) && proven(a, b, p, nearestOnCore(b, p), reach, out)) return true;
  if (rimNearestWall(rb, a, q) && proven(a, b, nearestOnCore(a, q), q, reach, out)) return true;
  return nearestWalls(a, b, p, q) && proven(a, b, p, q, reach, out);
}

}  // namespace

bool coinAgainstBox(const btCylinderShape& coin, const btTransform& coinPose, const btBoxShape& box,
                    const btTransform& boxPose, btScalar reach, bool coinFirst, Manifold& out) {
  out.count = 0;
  const Coin c = coinOf(coin, coinPose);
  Face f;
  btScalar inset;
  if (!boxFace(c, box, boxPose, f, inset)) return false;
  setNormal(f, coinFirst, out);
  const btScalar low = lowest(c, f);
  if (low >= reach) return true;
  if (-low > inset) return false;
  const btScalar cutoff = btMin(reach, low + kSpread);
  btVector3 p[5];
  const int n = nearestPoints(c, f, p);
  for (int i = 0; i < n; ++i) {
    btVector3 surface;
    const btScalar h = heightOver(c, f, p[i], surface);
    if (h < cutoff) addPoint(f, surface, h, coinFirst, out);
  }
  return true;
}

bool coinAgainstCoin(const btCylinderShape& first, const btTransform& firstPose, const btCylinderShape& second,
                     const btTransform& secondPose, btScalar reach, Manifold& out) {
  out.count = 0;
  const Coin a = coinOf(first, firstPose);
  const Coin b = coinOf(second, secondPose);
  const Cap capB = capOf(b, a.centre);
  const Cap capA = capOf(a, b.centre);
  const btScalar overB = lowest(a, capB.face);
  const btScalar overA = lowest(b, capA.face);
  // Either plane parts them by the reach: nothing to report.
  if (overB >= reach || overA >= reach) return true;
  // The plane that parts them more is the true one where both hold, so the
  // other is tried only where that one does not: a coin lying on another is
  // answered by one cap.
  const bool preferB = overB + kTie >= overA;
  for (int i = 0; i < 2; ++i) {
    // A cap that does not hold leaves the manifold without points.
    const bool byB = (i == 0) == preferB;
    if (byB ? onCap(a, b, capB, overB, reach, true, out) : onCap(b, a, capA, overA, reach, false, out)) return true;
  }
  return rimToRim(a, b, reach, out);
}

}  // namespace tv::contact
