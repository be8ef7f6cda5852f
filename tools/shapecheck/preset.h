// The published preset geometry: reading the definitions and evaluating their guide formulas
// into an outline for a given box.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry.h"

namespace shapecheck {

struct PathCommand {
    std::string kind; // moveTo, lnTo, arcTo, quadBezTo, cubicBezTo, close
    std::vector<std::pair<std::string, std::string>> points;
    std::string wR, hR, stAng, swAng;
};

struct PresetPath {
    double w = 0, h = 0; // the path's own coordinate space, 0 when it is the shape's
    bool stroked = true; // false: the path only fills (its closing lines are not drawn)
    std::vector<PathCommand> commands;
};

struct Preset {
    std::vector<std::pair<std::string, std::string>> adjusts; // avLst
    std::vector<std::pair<std::string, std::string>> guides;  // gdLst
    bool hasRect = false;
    std::string rect[4];
    std::vector<PresetPath> paths;
};

using PresetSet = std::map<std::string, Preset>;

bool LoadPresets(const std::string &file, PresetSet *out, std::string *error);

// Guide values by name.
using Values = std::map<std::string, double>;

// The built-in names (w, h, ss, wd2, cd4, ...) for a box of w x h.
Values BuiltIns(double w, double h);
// Evaluates one formula ("*/ w adj 100000") against the values; false on an unknown name.
bool EvaluateFormula(const std::string &formula, const Values &values, double *result,
                     std::string *error);

// The preset's outline in a box at (left, top) of w x h. `overrides` are evaluated first, in
// order, with `extra` values visible (the binary adjusts b1..b10); each replaces the preset's
// value of that name or adds a helper value.
bool PresetOutline(const Preset &preset, double left, double top, double w, double h,
                   const std::vector<std::pair<std::string, std::string>> &overrides,
                   const Values &extra, Outline *out, std::string *error);

} // namespace shapecheck
