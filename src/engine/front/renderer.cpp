/*
 * Draws a frame of the engine's objects with instancing: one batch per mesh, lit by a sun with a
 * shadow map. init turns the mesh library into buffers, shader variants and textures. After that,
 * draw runs collect, which turns objects into instance rows, and upload, which sorts and sends
 * them; the scene pass and the shadow pass then draw from the same batches. Particles close the
 * scene pass, and an optional smoothing pass closes the frame. The shaders' attribute locations
 * and the C++ vertex and instance layouts have to change together.
 */
#include "engine/front/renderer.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/engine.h"
#include "engine/front/gl.h"
#include "presentation/coin_styles.h"

namespace tv {

namespace {

// Instances of one geometry (the coins of a full table) worth starting the
// rasteriser on before the rest of the scene is drawn.
constexpr std::size_t kFlushAfter = 256;

// Both shaders are compiled once per set of materials a geometry uses (the
// HAS_n defines): a software rasteriser runs every branch of an uber-shader
// for every pixel, so each draw gets only the code its materials need.
const char* kVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec2 aUV;
layout(location = 4) in float aMaterial;
layout(location = 5) in vec4 iRow0;
layout(location = 6) in vec4 iRow1;
layout(location = 7) in vec4 iRow2;
layout(location = 8) in vec4 iTint;
layout(location = 9) in vec4 iParams;

uniform mat4 uViewProj;
uniform float uTime;

out vec3 vWorld;
#if COIN
// A coin passes four outputs where other meshes pass ten: a software
// rasteriser works out the slopes of every output for every triangle it sets
// up, on the thread that draws, and the table holds coins by the thousand.
// The normal comes from the coin's axes in the fragment shader; what is the
// same over the whole coin goes flat.
out vec4 vCoin;  // face: decal coordinates; edge: -1 and the turn round it; local x and z
flat out vec4 vFrameX;  // the coin's x axis, face-mark layer
flat out vec4 vFrameY;  // the coin's y axis, tint packed 8 bits a channel
#else
out vec3 vNormal;
out vec4 vColour;
#if HAS_2 || HAS_5 || HAS_11 || HAS_12
out vec3 vLocal;
#endif
#if HAS_3 || HAS_4 || HAS_10
out vec2 vUV;
#endif
#if HAS_4 || HAS_5
out vec3 vAxisX;
out vec3 vAxisY;
#endif
#if HAS_10
out float vFade;
#endif
flat out int vMat;
flat out vec4 vTint;
flat out vec4 vParams;
#endif

void main() {
  vec3 p = aPos;
  vec3 n = aNormal;
  int mat = int(aMaterial + 0.5);
  float fade = 1.0;
#if HAS_9
  if (mat == 9) {
    // The tornado's dust turns about the funnel's own z, faster near the ground.
    float a = uTime * aUV.x;
    float c = cos(a), s = sin(a);
    p.xy = vec2(c * p.x - s * p.y, s * p.x + c * p.y);
    n.xy = vec2(c * n.x - s * n.y, s * n.x + c * n.y);
  }
#endif
#if HAS_10
  if (mat == 10) {
    // A burst: each blob flies along its velocity from the object's birth.
    float age = iParams.w;
    p = aPos * (1.0 + aColour.a * age) + aNormal * age + vec3(0.0, -0.5 * aUV.y * age * age, 0.0);
    n = normalize(aPos);
    fade = 1.0 - age / max(aUV.x, 0.001);
  }
#endif
  vec4 world = vec4(dot(iRow0, vec4(p, 1.0)), dot(iRow1, vec4(p, 1.0)), dot(iRow2, vec4(p, 1.0)), 1.0);
  // Scaled meshes are boxes scaled along their own axes, whose normals keep
  // their direction: no inverse-transpose needed.
  vWorld = world.xyz;
  gl_Position = uViewProj * world;
#if COIN
  vCoin = vec4(aUV, p.x, p.z);
  vFrameX = vec4(normalize(vec3(iRow0.x, iRow1.x, iRow2.x)), iParams.y);
  vec3 tint8 = floor(clamp(iTint.rgb, 0.0, 1.0) * 255.0 + 0.5);
  vFrameY = vec4(normalize(vec3(iRow0.y, iRow1.y, iRow2.y)), dot(tint8, vec3(65536.0, 256.0, 1.0)));
#else
  vNormal = vec3(dot(iRow0.xyz, n), dot(iRow1.xyz, n), dot(iRow2.xyz, n));
#if HAS_4 || HAS_5
  vAxisX = normalize(vec3(iRow0.x, iRow1.x, iRow2.x));
  vAxisY = normalize(vec3(iRow0.y, iRow1.y, iRow2.y));
#endif
#if HAS_2 || HAS_5 || HAS_11 || HAS_12
  vLocal = p;
#endif
#if HAS_3 || HAS_4 || HAS_10
  vUV = aUV;
#endif
#if HAS_10
  vFade = fade;
#endif
  vColour = aColour;
  vMat = mat;
  vTint = iTint;
  vParams = iParams;
#endif
}
)";

// A coin and the other meshes share the material code below: for a coin, macros rebuild the usual
// inputs from three packed ones. Its tint travels as one number, red * 65536 + green * 256 + blue;
// (255, 128, 0) gives 16744448, and the largest, 16777215, is still exact in a 32-bit float. It is
// passed flat so that interpolation cannot disturb it. Colours are squared to linear on the way in
// and rooted on the way out. Materials 3 and 10 return before the lighting.
const char* kFragmentShader = R"(
in vec3 vWorld;
#if COIN
in vec4 vCoin;
flat in vec4 vFrameX;
flat in vec4 vFrameY;
vec3 unpackTint(float t) { return vec3(floor(t / 65536.0), mod(floor(t / 256.0), 256.0), mod(t, 256.0)) / 255.0; }
#define vUV vCoin.xy
#define vLocal vec3(vCoin.z, 0.0, vCoin.w)
#define vAxisX vFrameX.xyz
#define vAxisY vFrameY.xyz
#define vTint vec4(unpackTint(vFrameY.w), 1.0)
#define vColour vec4(1.0)
#define vParams vec4(0.0, vFrameX.w, 0.0, 0.0)
#else
in vec3 vNormal;
in vec4 vColour;
#if HAS_2 || HAS_5 || HAS_11 || HAS_12
in vec3 vLocal;
#endif
#if HAS_3 || HAS_4 || HAS_10
in vec2 vUV;
#endif
#if HAS_4 || HAS_5
in vec3 vAxisX;
in vec3 vAxisY;
#endif
#if HAS_10
in float vFade;
#endif
flat in int vMat;
flat in vec4 vTint;
flat in vec4 vParams;
#endif

uniform sampler2DShadow uShadow;
uniform sampler2DArray uDecals;
uniform mat4 uLightVP;
uniform vec3 uCamPos;
uniform vec3 uSunDir;
uniform float uTime;

out vec4 fragColour;

const vec3 kSun = vec3(1.0, 0.93, 0.82) * 2.6;
const vec3 kSkyAmb = vec3(0.50, 0.60, 0.78);
const vec3 kGroundAmb = vec3(0.32, 0.27, 0.20);

// Gamma 2 instead of 2.2: near enough, and far cheaper per pixel in software.
vec3 toLinear(vec3 c) { return c * c; }
vec3 toScreen(vec3 c) { return sqrt(max(c, vec3(0.0))); }

// A hash without sine: a handful of multiply-adds per call.
float hash(vec2 p) {
  vec3 p3 = fract(vec3(p.xyx) * 0.1031);
  p3 += dot(p3, p3.yzx + 33.33);
  return fract((p3.x + p3.y) * p3.z);
}
// Value noise with one cell per unit, looked up from a tiling texture made at
// start-up rather than hashed per pixel.
uniform sampler2D uNoise;
float noise(vec2 p) { return texture(uNoise, p * (1.0 / 64.0)).r; }

// A studio sky for polished metal: bright horizon, darker ground, so chrome reads as chrome.
vec3 metalSky(vec3 d) {
  float v = d.y > 0.0 ? mix(1.15, 0.5, smoothstep(0.05, 0.9, d.y)) + 0.6 * exp(-abs(d.y - 0.55) * 18.0)
                      : mix(0.45, 0.1, smoothstep(0.0, 0.3, -d.y));
  return vec3(v);
}

vec3 sky(vec3 d) {
  vec3 horizon = vec3(0.86, 0.89, 0.92), zenith = vec3(0.33, 0.55, 0.88), ground = vec3(0.34, 0.40, 0.22);
  return d.y > 0.0 ? mix(horizon, zenith, pow(d.y, 0.6)) : mix(horizon, ground, pow(-d.y, 0.35));
}

float shadowAt(vec3 world, vec3 n) {
  vec4 lp = uLightVP * vec4(world + n * 0.04, 1.0);
  vec3 p = lp.xyz / lp.w * 0.5 + 0.5;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
  // One filtered lookup: the sampler compares the four nearest texels itself.
  return texture(uShadow, vec3(p.xy, p.z - 0.0012));
}

// The mark's height with its slope across and along, made once at start-up:
// one lookup where differencing took three.
vec3 decalAt(vec2 uv) {
  vec3 d = texture(uDecals, vec3(uv, vParams.y)).rgb;
  return vec3(d.x, d.yz * 4.0 - 2.0);
}

void main() {
  vec3 V = normalize(uCamPos - vWorld);
#if COIN
  // Culling leaves the face turned to the eye; the edge's normal is radial.
  int mat = vCoin.x < -0.5 ? 5 : 4;
  vec3 N = mat == 4 ? (dot(vAxisY, V) >= 0.0 ? vAxisY : -vAxisY)
                    : normalize(vAxisX * vCoin.z + cross(vAxisX, vAxisY) * vCoin.w);
#else
#ifdef ONLY_MAT
  const int mat = ONLY_MAT;
#else
  int mat = vMat;
#endif
  vec3 N = normalize(vNormal);
  if (!gl_FrontFacing) N = -N;
#endif
  vec3 albedo = toLinear(vColour.rgb);
  vec3 tint = toLinear(vTint.rgb);
  float metal = 0.0;
  float shininess = 24.0;
  float specular = 0.18;
  vec3 emissive = vec3(0.0);
  float occlusion = 1.0;

#if HAS_FINISH
  // A prize's tier finish: rare in silver, legendary in gold, over its paint.
  if (vColour.a > 0.5 && mat <= 2) {
    if (vParams.x > 1.5) {
      // Brighter than the coins' metal: a prize's flat panels catch less of the sky.
      albedo = vParams.x > 2.5 ? vec3(1.6, 0.92, 0.12) : vec3(1.25, 1.3, 1.4);
      metal = 1.0;
      shininess = 70.0;
    } else {
      albedo *= tint;
    }
  }
#endif

#if HAS_2
  if (mat == 2) {
    // Planks along the longest run of the face, with grain and seams.
    bool side = abs(N.x) > 0.5;
    float along = side ? vLocal.z : vLocal.x;
    float across = abs(N.y) > 0.5 ? vLocal.z : vLocal.y;
    float plank = floor(across / 0.55);
    float tone = 0.85 + 0.3 * hash(vec2(plank, 3.1));
    // The fine grain is finer than a pixel wherever the camera sees wood: its
    // mean stands in for a second lookup.
    float grain = noise(vec2(along * 0.6 + plank * 7.0, across * 14.0)) * 0.5 + 0.125;
    float seam = smoothstep(0.0, 0.025, abs(fract(across / 0.55) - 0.5) * 0.55 - 0.245);
    albedo *= tone * (0.82 + 0.3 * grain);
    albedo *= mix(0.45, 1.0, 1.0 - seam);
    specular = 0.12;
  }
#endif
#if HAS_11
  if (mat == 11) {
    vec2 b = vec2(vLocal.x / 0.62, vLocal.y / 0.26);
    float row = floor(b.y);
    b.x += mod(row, 2.0) * 0.5;
    vec2 cell = fract(b);
    float mortar = step(0.92, cell.y) + step(0.95, cell.x);
    albedo *= 0.8 + 0.35 * hash(floor(b) + vec2(row, 1.7));
    albedo = mix(albedo, vec3(0.72, 0.68, 0.6), clamp(mortar, 0.0, 1.0));
    specular = 0.05;
  }
#endif
#if HAS_12
  if (mat == 12) {
    float fibre = noise(vec2(vLocal.x * 30.0, vLocal.y * 4.0 + vLocal.z * 30.0));
    albedo *= 0.8 + 0.35 * fibre;
    specular = 0.05;
  }
#endif
#if HAS_6
  if (mat == 6) {
    float n1 = noise(vWorld.xz * 0.35), n2 = noise(vWorld.xz * 3.1);
    float stripe = step(0.5, fract(vWorld.x / 6.0));
    albedo *= (0.8 + 0.25 * n1 + 0.12 * n2) * (0.93 + 0.1 * stripe);
    specular = 0.03;
  }
#endif
#if HAS_1
  if (mat == 1) {
    metal = 1.0;
    shininess = 60.0;
  }
#endif
#if HAS_7
  if (mat == 7) {
    metal = 0.0;
    specular = 0.9;
    shininess = 90.0;
  }
#endif
#if HAS_8
  if (mat == 8) {
    specular = 0.08;
    shininess = 10.0;
  }
#endif
#if HAS_4 || HAS_5
  if (mat == 4 || mat == 5) {
    metal = 1.0;
    shininess = 55.0;
    albedo = tint;
    if (mat == 4) {
      // The face: a raised rim and the embossed mark, lit through a bumped normal.
      vec2 uv = vUV;
      float r = length(uv - 0.5) * 2.0;
#if HAS_CUT
      // The face is drawn around the circle: trim it round.
      if (r > 1.0) discard;
#endif
      vec3 mark = vParams.y >= 0.0 ? decalAt(uv) : vec3(0.0);
      float h = mark.x, hx = mark.y, hy = mark.z;
      float lip = smoothstep(0.74, 0.8, r) * (1.0 - smoothstep(0.88, 0.93, r));
      float dl = (smoothstep(0.74, 0.8, r + 0.01) - smoothstep(0.74, 0.8, r - 0.01)) -
                 (smoothstep(0.88, 0.93, r + 0.01) - smoothstep(0.88, 0.93, r - 0.01));
      vec2 radial = r > 0.001 ? (uv - 0.5) / (r * 0.5) : vec2(0.0);
      vec2 grad = vec2(hx, hy) * 2.2 + radial * dl * 3.0;
      vec3 faceZ = normalize(cross(vAxisX, vAxisY));
      float side = dot(N, vAxisY) >= 0.0 ? 1.0 : -1.0;
      // A rounded rim where the face meets the edge.
      grad += radial * smoothstep(0.9, 1.0, r) * 1.6;
      N = normalize(N - (vAxisX * grad.x * side + faceZ * grad.y) * 0.9);
      occlusion = mix(0.72, 1.0, max(h, lip));
      // The rim tells the coin's group: gold round the event coins, silver
      // round the experience coins (their marks' layers come after the pictures').
      if (vParams.y > 0.5) albedo = mix(albedo, vParams.y > 7.5 ? RIM_SILVER : RIM_GOLD, lip);
    } else {
#if COIN
      float a = vCoin.y * 6.2831853;
#else
      float a = atan(vLocal.z, vLocal.x);
#endif
      vec3 t = normalize(cross(vAxisY, N));
      N = normalize(N + t * sin(a * 60.0) * 0.35);
      occlusion = 0.85;
      if (vParams.y > 0.5) albedo = mix(albedo, vParams.y > 7.5 ? RIM_SILVER : RIM_GOLD, 0.75);
    }
  }
#endif
#if HAS_3
  if (mat == 3) {
    float on = 1.0;
    float weight = 1.0;
#if HAS_FLICKER
    // The bolt flickers; a mark's column of light pulses, seen through; the
    // bolt's glow is seen through, with the bolt. Drawn blended, adding light.
    if (vUV.x > 0.5 && vUV.x < 1.5) on = step(0.3, hash(vec2(floor(uTime * 20.0), 7.0)));
    if (vUV.x > 1.5 && vUV.x < 2.5) {
      on = 0.55 + 0.45 * sin(uTime * 6.0);
      weight = 0.35 * on;
    }
    if (vUV.x > 2.5) {
      on = step(0.3, hash(vec2(floor(uTime * 20.0), 7.0)));
      weight = 0.4;
    }
    if (on < 0.5) discard;
#endif
#if BLENDED
    fragColour = vec4(toScreen(albedo * 1.6 * on) * weight, 0.0);
#else
    fragColour = vec4(toScreen(albedo * 1.6 * on), 1.0);
#endif
    return;
  }
#endif
#if HAS_10
  if (mat == 10) {
    if (vFade <= 0.0) discard;
    // Soft-edged blobs that fade as they fly: sparks add light, smoke (the
    // bursts that grow) covers what is behind it.
    float a = vFade * max(dot(N, V), 0.0);
    fragColour = vec4(toScreen(albedo * (0.6 + 1.2 * vFade)) * a, vColour.a > 0.5 ? a : 0.0);
    return;
  }
#endif
#if HAS_9
  if (mat == 9) {
    specular = 0.0;
  }
#endif

  float sh = shadowAt(vWorld, N);
  vec3 L = normalize(uSunDir);
  float ndl = max(dot(N, L), 0.0);
  vec3 H = normalize(L + V);
  float spec = pow(max(dot(N, H), 0.0), shininess);
  vec3 ambient = mix(kGroundAmb, kSkyAmb, N.y * 0.5 + 0.5) * occlusion;
  vec3 colour;
#if HAS_METALS
  if (metal > 0.5) {
    vec3 R = reflect(-V, N);
    vec3 env = toLinear(metalSky(R));
    colour = albedo * (env * 0.8 * (0.6 + 0.4 * sh) + ambient * 0.25 + kSun * ndl * sh * 0.25);
    colour += albedo * kSun * spec * sh * 1.4 + kSun * spec * sh * 0.2;
    colour *= occlusion;
  } else
#endif
#if HAS_7
  if (mat == 7) {
    vec3 R = reflect(-V, N);
    float fres = 0.25 + 0.6 * pow(1.0 - max(dot(N, V), 0.0), 3.0);
    colour = mix(albedo * 0.25 * (ambient + kSun * ndl * sh), toLinear(sky(R)), fres) + kSun * spec * sh * specular;
  } else
#endif
  {
    colour = albedo * (ambient + kSun * ndl * sh) + kSun * spec * sh * specular;
  }
  colour += emissive;
  // No fog: it began 60 units out, and nothing the camera sees over the
  // table lies that far.
  colour = colour * 1.05 / (1.0 + colour * 0.28);
  fragColour = vec4(toScreen(colour), 1.0);
}
)";

// Places vertices with the same instance rows, at the same attribute locations, as the scene
// shader, so both passes share one vertex array. It leaves out the movement the scene shader gives
// materials 9 and 10: a mesh casts the shadow of its resting shape, and new movement has to be
// added here too if the shadow is to follow it.
const char* kShadowVertexShader = R"(
layout(location = 0) in vec3 aPos;
layout(location = 5) in vec4 iRow0;
layout(location = 6) in vec4 iRow1;
layout(location = 7) in vec4 iRow2;
uniform mat4 uLightVP;
void main() {
  vec4 p = vec4(aPos, 1.0);
  gl_Position = uLightVP * vec4(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p), 1.0);
}
)";

// Depth is written without its help, and the shadow framebuffer has no colour to fill.
const char* kShadowFragmentShader = R"(
void main() {}
)";

// Rounds to the nearest id, as the vertex shader does with aMaterial, so that C++ and shader sort
// a vertex under the same material.
int materialOf(const MeshVertex& v) {
  return int(v.material + 0.5f);
}

// Effects seen through: bursts and glows, drawn after the opaque scene with
// blending (adding their light) and without writing depth.
bool blendedMesh(const MeshData& m) {
  // One such vertex is enough, since a mesh goes whole into either the opaque or the blended round
  // of mainPass. An emissive vertex with uv.x up to 0.5 is a steady, solid light; the same 0.5
  // limit appears in variantOf and in the fragment shader's flicker ranges.
  for (const MeshVertex& v : m.vertices) {
    const int mat = materialOf(v);
    if (mat == int(Material::Spark) || (mat == int(Material::Emissive) && v.uv.x > 0.5f)) return true;
  }
  return false;
}

// The defines of the shader variant a mesh needs, or the part of it in one
// material.
std::string variantOf(const MeshData& m, int material = -1) {
  bool has[16] = {};
  bool finish = false, flicker = false, cut = false;
  for (const MeshVertex& v : m.vertices) {
    const int mat = materialOf(v);
    // Ids outside the 16 switches are passed over. With a material given, so are the vertices of
    // the others, and a part gets only its own code.
    if (mat < 0 || mat >= 16 || (material >= 0 && mat != material)) continue;
    has[mat] = true;
    // Face coordinates have their centre at 0.5, so the coin's circle has radius 0.5. A vertex at
    // (1, 1) lies 0.707 out and marks a face drawn larger than the circle, which the shader has to
    // trim; 0.51 leaves room for rounding.
    if (mat == 4 && glm::length(v.uv - Vec2(0.5f)) > 0.51f) cut = true;
    // The same test as in the shader's finish branch; the two have to change together, or a
    // finished prize loses the code that paints it.
    if (mat <= 2 && v.colour.a > 0.5f) finish = true;
    if (mat == 3 && v.uv.x > 0.5f) flicker = true;
  }
  // Every switch is defined, to 0 or 1: ES shaders may not test a name
  // that was never defined.
  std::string d;
  auto define = [&d](const std::string& name, bool on) { d += "#define " + name + (on ? " 1\n" : " 0\n"); };
  int count = 0, only = 0;
  for (int i = 0; i < 16; ++i) {
    define("HAS_" + std::to_string(i), has[i]);
    if (has[i]) {
      ++count;
      only = i;
    }
  }
  // The exception to the 0-or-1 rule: the shader asks with #ifdef, so the name must stay undefined
  // when several materials share the draw. With just one, mat becomes a constant and the compiler
  // can drop the tests on it.
  if (count == 1) d += "#define ONLY_MAT " + std::to_string(only) + "\n";
  define("HAS_FINISH", finish);
  define("HAS_FLICKER", flicker);
  // Asked of the whole mesh even for a single part, because mainPass blends a geometry as a whole
  // or not at all.
  define("BLENDED", blendedMesh(m));
  define("HAS_CUT", cut);
  // The table's coins (not the giant one, whose bevel needs its normals).
  define("COIN", cut && count == 2 && has[4] && has[5]);
  // Has to cover the cases that set metal to 1 in the fragment shader, or their pixels would fall
  // through to the plain lighting. A part in a single material never gets COIN above, as that asks
  // for exactly two.
  define("HAS_METALS", finish || has[1] || has[4] || has[5]);
  // Built in a fixed order, so equal needs give equal text and program() can use the text as its
  // key.
  return d;
}

// Each mark's height in red; in green and blue the slope the face's bump
// reads, twice the step to the next texel across and along, as 0.5 + slope / 4.
std::vector<std::uint8_t> decalWithSlopes(const DecalSet& d) {
  std::vector<std::uint8_t> out(std::size_t(d.size) * std::size_t(d.size) * std::size_t(d.layers) * 4);
  // Half the step, shifted by 0.5 to fit a byte. Going from 0.25 to 0.75 gives 0.75, stored as
  // 191; decalAt turns that into 191 / 255 * 4 - 2, about 1, which is twice the step of 0.5. Level
  // ground stores 128 and reads back as about 0.008.
  auto slope = [](float a, float b) {
    return std::uint8_t(std::lround(std::clamp(0.5f + 0.5f * (b - a), 0.0f, 1.0f) * 255.0f));
  };
  // o runs through the texels by layer, row and column, the order in which glTexImage3D reads
  // them.
  std::size_t o = 0;
  for (int layer = 0; layer < d.layers; ++layer)
    for (int y = 0; y < d.size; ++y)
      for (int x = 0; x < d.size; ++x) {
        const float h = d.at(layer, x, y);
        out[o++] = d.pixels[std::size_t((layer * d.size + y) * d.size + x)];
        // At the last column, and below at the last row, the neighbour is the texel itself, so the
        // slope there is level.
        out[o++] = slope(h, d.at(layer, std::min(x + 1, d.size - 1), y));
        out[o++] = slope(h, d.at(layer, x, std::min(y + 1, d.size - 1)));
        out[o++] = 255;
      }
  return out;
}

// CPU time of the calling thread alone: its waits and the work of the driver's other threads do
// not count, so this does not measure the frame's length.
double threadSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Towards the sun: high on the far left, behind the camera.
const Vec3 kSunDirection{-0.45f, 1.0f, -0.55f};

}  // namespace

Renderer::Renderer() = default;

// Needs the GL context still current, and so does the destructor of post_ that runs after it. A
// geometry's names are deleted without a test because GL ignores 0.
Renderer::~Renderer() {
  for (Geometry& g : geometries_) {
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteBuffers(1, &g.instances);
  }
  // Parts only borrow their programs, and several may share one, so each is deleted once, from the
  // map that holds it.
  for (auto& [variant, prog] : programs_) glDeleteProgram(prog.id);
  if (shadowProgram_) glDeleteProgram(shadowProgram_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (decalTex_) glDeleteTextures(1, &decalTex_);
  if (noiseTex_) glDeleteTextures(1, &noiseTex_);
}

// Meant to run once with a context current, since it appends to geometries_. The library and the
// log are kept by pointer and have to outlive the renderer. After a false return the destructor
// frees what was made so far.
bool Renderer::init(const MeshLibrary& library, Log& log, std::string& why) {
  library_ = &library;
  log_ = &log;
  es_ = glIsEs();
  const std::string head = glslPreamble();
  shadowProgram_ = linkShaderProgram(head + kShadowVertexShader, head + kShadowFragmentShader, "shadow", why);
  if (!shadowProgram_) return false;
  if (!particles_.init(why)) return false;
  // A separate string, since a failure here does not fail init: it is logged and stays out of the
  // caller's reason.
  std::string postWhy;
  postReady_ = post_.init(postWhy);
  if (!postReady_) log.warning("no anti-aliasing: {}", postWhy);

  // One geometry per mesh, in the library's order: collect uses a look's geometry number as the
  // index into both lists, so a mesh must not be skipped here.
  for (const MeshData& m : library.meshes()) {
    Geometry g;
    std::vector<std::uint32_t> indices = m.indices;
    g.shadowFirst = m.shadowFirst;
    g.shadowCount = m.shadowCount;
    if (m.drawPerMaterial) {
      // The drawn triangles regrouped by material, one part each; the
      // shadow's indices follow them unchanged.
      std::vector<std::vector<std::uint32_t>> byMaterial(16);
      // Whole triangles only: a drawCount of 7 takes those at 0 and 3 and leaves the last index
      // out.
      for (std::uint32_t i = 0; i + 2 < m.drawCount; i += 3) {
        // The first corner decides for the whole triangle, and the clamp keeps the id inside the
        // 16 lists.
        const int mat = std::clamp(materialOf(m.vertices[m.indices[i]]), 0, 15);
        byMaterial[std::size_t(mat)].insert(byMaterial[std::size_t(mat)].end(), m.indices.begin() + i,
                                            m.indices.begin() + i + 3);
      }
      indices.clear();
      for (int mat = 0; mat < 16; ++mat) {
        const auto& tris = byMaterial[std::size_t(mat)];
        if (tris.empty()) continue;
        // Fetched before GL objects are made for this geometry, so returning here leaves none
        // behind. The same holds for the single-part case below.
        const Program* prog = program(variantOf(m, mat), why);
        if (!prog) return false;
        g.parts.push_back(Part{prog, std::uint32_t(indices.size()), std::uint32_t(tris.size())});
        indices.insert(indices.end(), tris.begin(), tris.end());
      }
      // The shadow's indices now start after the regrouped ones, so g.shadowFirst moves while the
      // copy still reads from m.shadowFirst. With 300 drawn indices the shadow's start at 300.
      g.shadowFirst = std::uint32_t(indices.size());
      indices.insert(indices.end(), m.indices.begin() + m.shadowFirst,
                     m.indices.begin() + m.shadowFirst + m.shadowCount);
    } else {
      const Program* prog = program(variantOf(m), why);
      if (!prog) return false;
      // With one part the mesh's index order is kept, so drawing starts at 0 and shadowFirst stays
      // as the mesh gives it.
      g.parts.push_back(Part{prog, 0, m.drawCount});
    }
    g.castsShadow = m.castsShadow;
    g.twoSided = m.twoSided;
    g.blended = blendedMesh(m);
    glGenVertexArrays(1, &g.vao);
    // The vertex array records the attribute settings and the index buffer bound while it is
    // current; the passes then need to bind nothing else to draw.
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.vertices.size() * sizeof(MeshVertex)), m.vertices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    glEnableVertexAttribArray(0);
    // glVertexAttribPointer takes the array buffer bound at the time of the call: locations 0 to 4
    // read the mesh's vertices here, and 5 to 9 the instances further down.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, colour)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, material)));
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STATIC_DRAW);
    glGenBuffers(1, &g.instances);
    glBindBuffer(GL_ARRAY_BUFFER, g.instances);
    const GLsizei istride = sizeof(Instance);
    // The five vec4 of an Instance, 16 bytes apart: i = 3 is location 8 at byte 48, the tint. A
    // divisor of 1 moves them on once per instance instead of once per vertex. Reordering Instance
    // means changing the locations in both vertex shaders.
    for (int i = 0; i < 5; ++i) {
      glEnableVertexAttribArray(GLuint(5 + i));
      glVertexAttribPointer(GLuint(5 + i), 4, GL_FLOAT, GL_FALSE, istride,
                            reinterpret_cast<void*>(std::size_t(i) * 16));
      glVertexAttribDivisor(GLuint(5 + i), 1);
    }
    // Unbound before the next geometry, as an index buffer bound while this array is current would
    // replace its own.
    glBindVertexArray(0);
    geometries_.push_back(std::move(g));
  }

  // The sun's shadow map.
  glGenTextures(1, &shadowTex_);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Makes a lookup through sampler2DShadow return the comparison instead of the depth: 1, so lit,
  // where the depth asked about is at most the stored one.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  // There is no colour attachment, so drawing and reading colour are turned off for this
  // framebuffer; desktop GL may otherwise call it incomplete.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!complete) {
    why = "the shadow map's framebuffer is incomplete";
    return false;
  }

  // Smooth value noise on a 64-cell lattice that wraps, four texels a cell.
  {
    constexpr int kCells = 64, kSize = 256, kPer = kSize / kCells;
    // Hashes a lattice point to a value from 0 to 1. The mask wraps 64 back to 0, so the last cell
    // of a row blends into the first and the texture tiles under GL_REPEAT; this needs kCells to
    // be a power of two.
    auto lattice = [](int x, int y) {
      std::uint32_t h = std::uint32_t(x & (kCells - 1)) * 0x9E3779B1u ^ std::uint32_t(y & (kCells - 1)) * 0x85EBCA77u;
      h ^= h >> 15;
      h *= 0x2C1B3C6Du;
      h ^= h >> 13;
      return float(h & 0xFFFF) / 65535.0f;
    };
    std::vector<std::uint8_t> px(std::size_t(kSize * kSize));
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Texel 5 lies in cell 1 at fx = 0.25, which the smoothing below turns into 0.15625. That
        // curve is level at both ends, so neighbouring cells join without a crease.
        const int cx = x / kPer, cy = y / kPer;
        float fx = float(x % kPer) / kPer, fy = float(y % kPer) / kPer;
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const float a = lattice(cx, cy), b = lattice(cx + 1, cy), c = lattice(cx, cy + 1), d = lattice(cx + 1, cy + 1);
        // Blends along x on the cell's two edges, then between those two results along y.
        const float v = (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
        px[std::size_t(y * kSize + x)] = std::uint8_t(std::lround(v * 255.0f));
      }
    glGenTextures(1, &noiseTex_);
    glBindTexture(GL_TEXTURE_2D, noiseTex_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kSize, kSize, 0, GL_RED, GL_UNSIGNED_BYTE, px.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    // Filters within one mipmap level instead of blending two, which halves the texels fetched per
    // lookup.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }

  // Coin face marks.
  const DecalSet& d = library.decals();
  const std::vector<std::uint8_t> marks = decalWithSlopes(d);
  glGenTextures(1, &decalTex_);
  glBindTexture(GL_TEXTURE_2D_ARRAY, decalTex_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, d.size, d.size, d.layers, 0, GL_RGBA, GL_UNSIGNED_BYTE, marks.data());
  glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Keeps a lookup at the border of a mark from blending in its opposite side.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return true;
}

// Returns the program for a set of defines, linking it on first use; null when linking fails, and
// a failure is not remembered. Parts keep the returned pointer, so an entry has to stay at its
// address: none may be erased, and the container must be one that does not move its elements.
const Renderer::Program* Renderer::program(const std::string& variant, std::string& why) {
  auto known = programs_.find(variant);
  if (known != programs_.end()) return &known->second;
  // The coins' rim colours, linear, from the coins' own table.
  auto vec = [](const float* c) {
    // Squared to match toLinear in the shader: a channel of 0.5 is written as 0.250000.
    return "vec3(" + std::to_string(c[0] * c[0]) + ", " + std::to_string(c[1] * c[1]) + ", " +
           std::to_string(c[2] * c[2]) + ")";
  };
  const std::string head =
      glslPreamble() + "#define RIM_GOLD " + vec(kRimGold) + "\n#define RIM_SILVER " + vec(kRimSilver) + "\n";
  Program prog;
  prog.id = linkShaderProgram(head + variant + kVertexShader, head + variant + kFragmentShader, "scene", why);
  if (!prog.id) return nullptr;
  // A uniform that the variant compiles away gets location -1, which glUniform calls ignore, so
  // mainPass can set the full list without asking.
  prog.viewProj = glGetUniformLocation(prog.id, "uViewProj");
  prog.lightVP = glGetUniformLocation(prog.id, "uLightVP");
  prog.camPos = glGetUniformLocation(prog.id, "uCamPos");
  prog.sunDir = glGetUniformLocation(prog.id, "uSunDir");
  prog.time = glGetUniformLocation(prog.id, "uTime");
  prog.shadow = glGetUniformLocation(prog.id, "uShadow");
  prog.decals = glGetUniformLocation(prog.id, "uDecals");
  prog.noise = glGetUniformLocation(prog.id, "uNoise");
  return &programs_.emplace(variant, prog).first->second;
}

// Fills the geometries' batches with one Instance per visible object, posed by its track at alpha.
// Runs before upload, which reorders the batches and sends them.
void Renderer::collect(Engine& engine, float alpha) {
  for (Geometry& g : geometries_) g.batch.clear();
  ++frame_;
  flash_ = 0;
  const std::uint64_t steps = engine.time().steps;
  const double now = engine.time().seconds();
  // Wrapped each hour before it is narrowed: a float near 3600 still resolves about a quarter of a
  // millisecond, while ever larger times would make the shaders' motion jerk.
  time_ = float(std::fmod(now, 3600.0));
  for (const auto& ptr : engine.objects()) {
    GameObject& o = *ptr;
    if (o.visual.mesh.empty() || o.destroyed() || !o.activeInHierarchy()) continue;
    auto cached = lookCache_.find(o.visual.mesh);
    if (cached == lookCache_.end()) {
      const Look* l = library_->look(o.visual.mesh);
      if (!l && unknown_.insert(o.visual.mesh).second)
        log_->warning("no model for mesh \"{}\": objects with it are not drawn", o.visual.mesh);
      // A null look is remembered too, so an unknown name costs one search of the library and its
      // objects are skipped from then on.
      cached = lookCache_.emplace(o.visual.mesh, l).first;
    }
    const Look* look = cached->second;
    if (!look) continue;

    // Makes a track the first time an object is drawn. It is updated before use, as the pose and
    // the birth time below come from it; the sweep at the end runs once in 240 frames and drops
    // tracks last seen before the previous frame.
    PoseTrack& t = tracks_[o.id()];
    t.follow(o, steps, frame_, now);
    const Vec3 p = t.positionAt(alpha);
    const Quat q = t.rotationAt(alpha);

    const MeshData& mesh = library_->meshes()[std::size_t(look->geometry)];
    // An object whose scale equals the mesh's nominal is drawn at the model's own size; a scale of
    // 2 over a nominal of 0.5 stretches it by 4.
    const Vec3 scale = o.visual.scale / mesh.nominal;
    const glm::mat3 r = glm::mat3_cast(q);
    Instance in;
    // Writes rotation times scale as three rows with the position in the fourth column, so the
    // shader places a vertex with three dot products. glm indexes by column first: r[0][i] is the
    // x axis's share in row i, hence scale.x.
    for (int i = 0; i < 3; ++i) {
      float* row = i == 0 ? in.row0 : i == 1 ? in.row1 : in.row2;
      row[0] = r[0][i] * scale.x;
      row[1] = r[1][i] * scale.y;
      row[2] = r[2][i] * scale.z;
      row[3] = p[i];
    }
    const glm::vec4 tint = look->tint * glm::vec4(o.visual.colour, 1.0f);
    in.tint[0] = tint.r;
    in.tint[1] = tint.g;
    in.tint[2] = tint.b;
    in.tint[3] = tint.a;
    // Seconds since the track's birth time; the burst code in the vertex shader moves and fades
    // its blobs by it.
    const float age = float(now - t.born);
    // As the shaders read them: x above 1.5 turns on the metal finish, and stays 0 for looks
    // without one; y is the layer of the face mark, negative for none; w is the age.
    in.params[0] = look->tierFinish ? o.visual.param : 0.0f;
    in.params[1] = look->decal;
    in.params[2] = o.visual.param;
    in.params[3] = age;
    geometries_[std::size_t(look->geometry)].batch.push_back(in);
    // 1 at birth and falling fast, to about 0.05 after half a second. With several flashes at once
    // the strongest counts.
    if (o.visual.mesh == "strike_flash") flash_ = std::max(flash_, std::exp(-age * 6.0f));
  }
  // Forget what has gone.
  if (frame_ % 240 == 0) std::erase_if(tracks_, [this](const auto& kv) { return kv.second.seen + 1 < frame_; });
}

// Sorts each batch by its distance to the eye and copies it into the geometry's instance buffer.
// Has to run after collect and before either pass, since both draw batch.size() instances from
// these buffers.
void Renderer::upload(const Vec3& eye) {
  for (Geometry& g : geometries_) {
    // The buffer keeps old instances in this case, which does no harm because the passes skip
    // empty batches as well.
    if (g.batch.empty()) continue;
    // Nearest first: the pile's lower layers then fail the depth test before
    // they are shaded.
    if (g.batch.size() > 1) {
      order_.clear();
      for (const Instance& in : g.batch) {
        // The fourth column of the rows is the position. The squared distance gives the same order
        // and saves the root.
        const Vec3 d(in.row0[3] - eye.x, in.row1[3] - eye.y, in.row2[3] - eye.z);
        order_.push_back(glm::dot(d, d));
      }
      sorted_.resize(g.batch.size());
      index_.resize(g.batch.size());
      // Sorts small indices rather than whole Instances. The distances stay where they are in
      // order_, addressed by an instance's old place in the batch. The scratch lists are members,
      // so their memory lasts from one frame to the next.
      for (std::size_t i = 0; i < index_.size(); ++i) index_[i] = std::uint32_t(i);
      std::sort(index_.begin(), index_.end(),
                [this](std::uint32_t a, std::uint32_t b) { return order_[a] < order_[b]; });
      for (std::size_t i = 0; i < index_.size(); ++i) sorted_[i] = g.batch[index_[i]];
      // Hands the old batch's memory to sorted_, ready for the next geometry.
      g.batch.swap(sorted_);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.instances);
    const std::size_t bytes = g.batch.size() * sizeof(Instance);
    if (bytes > g.capacity) {
      // At least doubles, so that the capacity soon settles while a batch grows slowly: from 1000
      // bytes, a need of 1200 gives 2000 and a need of 3000 gives 3000.
      g.capacity = std::max(bytes, g.capacity * 2);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.capacity), nullptr, GL_STREAM_DRAW);
    } else {
      // Orphan last frame's data so the driver need not wait for it.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.capacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), g.batch.data());
  }
}

// Renders the casters' depth as the sun sees it into shadowTex_, from the batches last uploaded.
// Leaves framebuffer 0 bound and the viewport at the map's size, so whatever draws next has to set
// its own.
void Renderer::shadowPass(const glm::mat4& lightVP) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // glClear obeys the depth mask, so writing has to be on before the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Both sides of a triangle cast a shadow, whichever way it is wound.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth away from the sun, more on slopes, so that a surface does not shadow
  // itself through rounding. shadowAt adds small offsets of its own; raising the sum detaches
  // shadows from the objects that cast them.
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(shadowProgram_);
  glUniformMatrix4fv(glGetUniformLocation(shadowProgram_, "uLightVP"), 1, GL_FALSE, glm::value_ptr(lightVP));
  for (const Geometry& g : geometries_) {
    if (!g.castsShadow || g.batch.empty()) continue;
    glBindVertexArray(g.vao);
    // The indices are 32 bits wide, so the byte offset is shadowFirst * 4. The range is the mesh's
    // separate shadow part, which need not match the triangles drawn in the scene.
    glDrawElementsInstanced(GL_TRIANGLES, GLsizei(g.shadowCount), GL_UNSIGNED_INT,
                            reinterpret_cast<void*>(std::size_t(g.shadowFirst) * 4), GLsizei(g.batch.size()));
    ++stats_.drawCalls;
    stats_.triangles += long(g.shadowCount / 3) * long(g.batch.size());
  }
  // Left on, it would shift the scene's depth as well.
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Draws the batches, then the particles, into the framebuffer the caller has bound: the smoothing
// pass's or the window's. lightVP has to be the matrix with which the shadow map was drawn, or the
// shadows would land elsewhere.
void Renderer::mainPass(Engine& engine, const glm::mat4& lightVP, int width, int height) {
  Camera& cam = engine.camera();
  glViewport(0, 0, width, height);
  glClearColor(0.74f, 0.83f, 0.90f, 1.0f);
  // Relies on the depth mask being on, which shadowPass sees to before each call.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // ES multisamples whenever the framebuffer has samples; it has no switch.
#ifdef GL_MULTISAMPLE
  if (!es_) glEnable(GL_MULTISAMPLE);
#endif
  const glm::mat4 viewProj = cam.projection() * cam.view();
  const Vec3 sun = glm::normalize(kSunDirection);
  // Units 0, 1 and 2 match the sampler numbers given to the programs below. The shadow map, the
  // array and the plain texture need separate units, because GL rejects a draw in which samplers
  // of different types share one.
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D_ARRAY, decalTex_);
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, noiseTex_);
  glActiveTexture(GL_TEXTURE0);
  // Null at the start of a frame, so the first part sends its uniforms even if its program is
  // still bound from before. A run of parts with one program then sends them once.
  const Program* current = nullptr;
  // The pieces first and the table last, so that most of the table hidden
  // under the pile is rejected by the depth test before it is shaded.
  for (int blended = 0; blended < 2; ++blended) {
    // Round 0 draws the opaque geometries and round 1 the blended ones over them. Those are still
    // depth tested, so solid objects hide them, but with writing off they do not hide each other.
    if (blended) {
      glEnable(GL_BLEND);
      // The result is source + target * (1 - alpha). Over a target of 0.5, a source of 0.3 gives
      // 0.8 with alpha 0, so light is added; with alpha 0.6 it gives 0.5, so the background is
      // partly covered.
      glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
    }
    for (auto it = geometries_.begin(); it != geometries_.end(); ++it) {
      const Geometry& g = *it;
      if (g.batch.empty() || g.blended != bool(blended)) continue;
      // Without culling, back faces reach the fragment shader too, which turns their normals
      // round.
      if (g.twoSided)
        glDisable(GL_CULL_FACE);
      else
        glEnable(GL_CULL_FACE);
      glBindVertexArray(g.vao);
      for (const Part& part : g.parts) {
        if (part.program != current) {
          current = part.program;
          glUseProgram(current->id);
          glUniformMatrix4fv(current->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
          glUniformMatrix4fv(current->lightVP, 1, GL_FALSE, glm::value_ptr(lightVP));
          glUniform3fv(current->camPos, 1, glm::value_ptr(cam.position));
          glUniform3fv(current->sunDir, 1, glm::value_ptr(sun));
          glUniform1f(current->time, time_);
          glUniform1i(current->shadow, 0);
          glUniform1i(current->decals, 1);
          glUniform1i(current->noise, 2);
        }
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(part.count), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(std::size_t(part.first) * 4), GLsizei(g.batch.size()));
        ++stats_.drawCalls;
        stats_.triangles += long(part.count / 3) * long(g.batch.size());
      }
      stats_.instances += int(g.batch.size());
      // Hand the pile to the rasteriser's threads now: they shade it while this
      // thread sets up the rest of the scene and the shadow map, where they
      // would otherwise wait for the whole frame.
      if (g.batch.size() >= kFlushAfter) glFlush();
    }
  }
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  // Time is carried on into the current step: at 10.0 seconds, with a step of 0.02 and a stepAlpha
  // of 0.5, the particles are drawn as of 10.01. They come last because they are tested against
  // the depth of the finished scene.
  stats_.particles =
      particles_.draw(engine.particles(), engine.time().seconds() + engine.stepAlpha() * engine.time().fixedDeltaTime,
                      cam.view(), cam.projection());
  // However many particles there are, they go out in a single instanced draw.
  if (stats_.particles) ++stats_.drawCalls;
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

// Draws one frame, and the order of its calls matters: the passes need the batches that collect
// and upload prepare, and the smoothing needs the finished scene. stats_ is cleared first because
// both passes add to it.
void Renderer::draw(Engine& engine, float alpha, int width, int height) {
  const double t0 = threadSeconds();
  stats_ = RenderStats{};
  // Tracks are asked only for poses from 0 to 1, so a late or early caller cannot push objects
  // past their step.
  collect(engine, std::clamp(alpha, 0.0f, 1.0f));
  upload(engine.camera().position);
  // The sun looks down on the table from the far left; its box holds the
  // table, the harvester's full sweep and what the tornado throws.
  const Vec3 sunDir = glm::normalize(kSunDirection);
  // The centre, the sun and the box are constants, so lightVP is the same in each frame. That is
  // what lets mainPass read the previous frame's map with this frame's matrix; if the sun or the
  // box moved, the old matrix would have to be kept for it.
  const Vec3 centre(-3.0f, 0.0f, 0.0f);
  // The eye stands 40 units from the centre. The up vector must not run along the view; x suits,
  // as the sun's unit direction has only about 0.37 of its length that way.
  const glm::mat4 lightView = glm::lookAt(centre + sunDir * 40.0f, centre, Vec3(1, 0, 0));
  // Spreads 38 units over shadowSize_ texels, so a wider box makes coarser shadows. Depths 1 to 90
  // from an eye 40 units out reach 39 units from the centre towards the sun and 50 beyond it.
  const glm::mat4 lightProj = glm::ortho(-19.0f, 19.0f, -19.0f, 19.0f, 1.0f, 90.0f);
  const glm::mat4 lightVP = lightProj * lightView;
  // The shadow map is drawn after the scene, for the next frame: drawn first,
  // the scene's first draw would wait for the rasteriser's threads to finish
  // the map before it could sample it; drawn last, the threads fill it while
  // the scene is being set up and the window copied. A shadow a frame late
  // is not to be seen; the very first frame draws its own.
  if (!shadowDrawn_) shadowPass(lightVP);
  // Comes after the first frame's shadow pass, which ends on framebuffer 0 and would undo the
  // redirection.
  if (antialias_) post_.begin(width, height);
  mainPass(engine, lightVP, width, height);
  // Leaves framebuffer 0 bound, so whatever is to be smoothed has to be drawn before this call.
  shadowPass(lightVP);
  // The smoothing pass reads the finished scene and so waits for it: set up
  // after the shadow map, the rasteriser's threads are kept busy meanwhile.
  if (antialias_) post_.end(width, height);
  // From here on the map holds a finished frame, and the early shadow pass above is skipped.
  shadowDrawn_ = true;
  stats_.cpuSeconds = threadSeconds() - t0;
}

}  // namespace tv
