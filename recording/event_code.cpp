/*
 * Turns recorded packets into event kinds, and kinds into a statistics key, a caption and a glyph.
 * A packet header (group, code) is looked up in a 256 by 256 table built at compile time from
 * three sources: explicit rows, groups whose every code is a stroke point, and a filter code table
 * shared by five groups. A version-1.1 opcode is searched in its own list. Anything unlisted reads
 * as ecNop. eventKinds is indexed by kind, so each row must sit at its own code, and the
 * compile-time checks stop the build on a pair named twice, a repeated legacy opcode or a row out
 * of place.
 */
#include "recording/event_code.h"

#include "resources/string_ids.h"
#include "resources/string_table.h"

namespace evnt {

// Kind, statistics key, caption, glyph. Kinds that differ only by a trailing 2 (a
// later packet form of the same command) share key and caption with the first form.
constexpr std::array<SEventKind, zbEventCodeCount> eventKinds = {{
    {ecNop, "", 0, zgMenu},
    {ecEvent_Begin, "event.begin", zbStr::S_EC_EVENT_BEGIN, zgMenu},
    {ecEvent_End, "event.end", zbStr::S_EC_EVENT_END, zgMenu},
    {ecEvent_Undo, "event.undo", zbStr::S_EC_EVENT_UNDO, zgMenu},
    {ecImage_Create_New, "image.create.new", zbStr::S_EC_IMAGE_CREATE_NEW, zgCreate},
    {ecImage_Create_Open, "image.create.open", zbStr::S_EC_IMAGE_CREATE_OPEN, zgCreate},
    {ecImage_Property_Size, "image.property.size", zbStr::S_EC_IMAGE_PROPERTY_SIZE, zgMenu},
    {ecImage_Property_Size_Crop, "image.property.size.crop", zbStr::S_EC_IMAGE_PROPERTY_SIZE_CROP, zgMenu},
    {ecImage_Property_Color, "image.property.color", zbStr::S_EC_IMAGE_PROPERTY_COLOR, zgMenu},
    {ecImage_Transform_Scale, "image.transform.scale", zbStr::S_EC_IMAGE_TRANSFORM_SCALE, zgMenu},
    {ecImage_Transform_Scale2, "image.transform.scale", zbStr::S_EC_IMAGE_TRANSFORM_SCALE, zgMenu},
    {ecImage_Transform_Rotate_90, "image.transform.rotate.90", zbStr::S_EC_IMAGE_TRANSFORM_ROTATE_90, zgMenu},
    {ecImage_Transform_Rotate_180, "image.transform.rotate.180", zbStr::S_EC_IMAGE_TRANSFORM_ROTATE_180, zgMenu},
    {ecImage_Transform_Rotate_270, "image.transform.rotate.270", zbStr::S_EC_IMAGE_TRANSFORM_ROTATE_270, zgMenu},
    {ecImage_Transform_Flip_Horizontal, "image.transform.flip.horizontal", zbStr::S_EC_IMAGE_TRANSFORM_FLIP_HORIZONTAL, zgMenu},
    {ecImage_Transform_Flip_Vertical, "image.transform.flip.vertical", zbStr::S_EC_IMAGE_TRANSFORM_FLIP_VERTICAL, zgMenu},
    {ecImage_Adjustment_Invert, "image.adjustment.invert", zbStr::S_EC_IMAGE_ADJUSTMENT_INVERT, zgMenu},
    {ecVisibleLayer_Adjustment_Invert, "visiblelayer.adjustment.invert", zbStr::S_EC_VISIBLE_LAYER_ADJUSTMENT_INVERT, zgMenu},
    {ecVisibleLayer_Transform_Rotate_180, "visiblelayer.transform.rotate.180", zbStr::S_EC_VISIBLE_LAYER_TRANSFORM_ROTATE_180, zgMenu},
    {ecVisibleLayer_Transform_Flip_Horizontal, "visiblelayer.transform.flip.horizontal", zbStr::S_EC_VISIBLE_LAYER_TRANSFORM_FLIP_HORIZONTAL, zgMenu},
    {ecVisibleLayer_Transform_Flip_Vertical, "visiblelayer.transform.flip.vertical", zbStr::S_EC_VISIBLE_LAYER_TRANSFORM_FLIP_VERTICAL, zgMenu},
    {ecLayer_Create_New, "layer.create.new", zbStr::S_EC_LAYER_CREATE_NEW, zgCreate},
    {ecLayer_Create_Paste, "layer.create.paste", zbStr::S_EC_LAYER_CREATE_PASTE, zgCreate},
    {ecLayer_Create_Duplicate, "layer.create.duplicate", zbStr::S_EC_LAYER_CREATE_DUPLICATE, zgCreate},
    {ecLayer_Create_Split, "layer.create.split", zbStr::S_EC_LAYER_CREATE_SPLIT, zgCreate},
    {ecLayer_Delete, "layer.delete", zbStr::S_EC_LAYER_DELETE, zgDelete},
    {ecLayer_Delete_Link, "layer.delete.link", zbStr::S_EC_LAYER_DELETE_LINK, zgDelete},
    {ecLayer_Merge_Down, "layer.merge.down", zbStr::S_EC_LAYER_MERGE_DOWN, zgMenu},
    {ecLayer_Merge_Link, "layer.merge.link", zbStr::S_EC_LAYER_MERGE_LINK, zgMenu},
    {ecLayer_Merge_Visible, "layer.merge.visible", zbStr::S_EC_LAYER_MERGE_VISIBLE, zgMenu},
    {ecLayer_Property_Activate, "layer.property.activate", zbStr::S_EC_LAYER_PROPERTY_ACTIVATE, zgMenu},
    {ecLayer_Property_Offset, "layer.property.offset", zbStr::S_EC_LAYER_PROPERTY_OFFSET, zgMoveLayer},
    {ecLayer_Property_Crop, "layer.property.crop", zbStr::S_EC_LAYER_PROPERTY_CROP, zgMenu},
    {ecLayer_Property_Order, "layer.property.order", zbStr::S_EC_LAYER_PROPERTY_ORDER, zgMenu},
    {ecLayer_Property_Visibility, "layer.property.visibility", zbStr::S_EC_LAYER_PROPERTY_VISIBILITY, zgMenu},
    {ecLayer_Property_Clipping_On, "layer.property.clipping.on", zbStr::S_EC_LAYER_PROPERTY_CLIPPING_ON, zgMenu},
    {ecLayer_Property_Clipping_Off, "layer.property.clipping.off", zbStr::S_EC_LAYER_PROPERTY_CLIPPING_OFF, zgMenu},
    {ecLayer_Property_Clipping_GroupRelease, "layer.property.clipping.group.release", zbStr::S_EC_LAYER_PROPERTY_CLIPPING_GROUP_RELEASE, zgMenu},
    {ecLayer_Property_Clipping_Groupbind, "layer.property.clipping.group.bind", zbStr::S_EC_LAYER_PROPERTY_CLIPPING_GROUPBIND, zgMenu},
    {ecLayer_Property_Name, "layer.property.name", zbStr::S_EC_LAYER_PROPERTY_NAME, zgMenu},
    {ecLayer_Property_Blend_Mode, "layer.property.blend.mode", zbStr::S_EC_LAYER_PROPERTY_BLEND_MODE, zgMenu},
    {ecLayer_Property_Blend_Opacity, "layer.property.blend.opacity", zbStr::S_EC_LAYER_PROPERTY_BLEND_OPACITY, zgMenu},
    {ecLayer_Property_Protect_Alpha, "layer.property.protect.alpha", zbStr::S_EC_LAYER_PROPERTY_PROTECT_ALPHA, zgMenu},
    {ecLayer_Property_LinkLevel_Down, "layer.property.linklevel.down", zbStr::S_EC_LAYER_PROPERTY_LINK_LEVEL_DOWN, zgDensity},
    {ecLayer_Property_LinkLevel_Up, "layer.property.linklevel.up", zbStr::S_EC_LAYER_PROPERTY_LINK_LEVEL_UP, zgProtectAlpha},
    {ecLayer_Transform_Scale_Layer, "layer.transform.scale.layer", zbStr::S_EC_LAYER_TRANSFORM_SCALE_LAYER, zgMenu},
    {ecLayer_Transform_Scale_Filter, "layer.transform.scale.filter", zbStr::S_EC_LAYER_TRANSFORM_SCALE_FILTER, zgMenu},
    {ecLayer_Transform_Rotate_Layer, "layer.transform.rotate.layer", zbStr::S_EC_LAYER_TRANSFORM_ROTATE_LAYER, zgMenu},
    {ecLayer_Transform_Rotate_Filter, "layer.transform.rotate.filter", zbStr::S_EC_LAYER_TRANSFORM_ROTATE_FILTER, zgMenu},
    {ecLayer_Transform_Scale_Layer2, "layer.transform.scale.layer", zbStr::S_EC_LAYER_TRANSFORM_SCALE_LAYER, zgMenu},
    {ecLayer_Transform_Scale_Filter2, "layer.transform.scale.filter", zbStr::S_EC_LAYER_TRANSFORM_SCALE_FILTER, zgMenu},
    {ecLayer_Transform_Rotate_Layer2, "layer.transform.rotate.layer", zbStr::S_EC_LAYER_TRANSFORM_ROTATE_LAYER, zgMenu},
    {ecLayer_Transform_Rotate_Filter2, "layer.transform.rotate.filter", zbStr::S_EC_LAYER_TRANSFORM_ROTATE_FILTER, zgMenu},
    {ecLayer_Transform_Rotate_90_Layer, "layer.transform.rotate.90.layer", zbStr::S_EC_LAYER_TRANSFORM_ROTATE_90_LAYER, zgMenu},
    {ecLayer_Transform_Rotate_180, "layer.transform.rotate.180", zbStr::S_EC_LAYER_TRANSFORM_ROTATE_180, zgMenu},
    {ecLayer_Transform_Rotate_180_Layer, "layer.transform.rotate.180.layer", zbStr::S_EC_LAYER_TRANSFORM_ROTATE_180_LAYER, zgMenu},
    {ecLayer_Transform_Rotate_180_Filter, "layer.transform.rotate.180.filter", zbStr::S_EC_LAYER_TRANSFORM_ROTATE_180_FILTER, zgMenu},
    {ecLayer_Transform_Rotate_270_Layer, "layer.transform.rotate.270.layer", zbStr::S_EC_LAYER_TRANSFORM_ROTATE_270_LAYER, zgMenu},
    {ecLayer_Transform_Flip_Horizontal, "layer.transform.flip.horizontal", zbStr::S_EC_LAYER_TRANSFORM_FLIP_HORIZONTAL, zgMenu},
    {ecLayer_Transform_Flip_Horizontal_Layer, "layer.transform.flip.horizontal.layer", zbStr::S_EC_LAYER_TRANSFORM_FLIP_HORIZONTAL_LAYER, zgMenu},
    {ecLayer_Transform_Flip_Horizontal_Filter, "layer.transform.flip.horizontal.filter", zbStr::S_EC_LAYER_TRANSFORM_FLIP_HORIZONTAL_FILTER, zgMenu},
    {ecLayer_Transform_Flip_Vertical, "layer.transform.flip.vertical", zbStr::S_EC_LAYER_TRANSFORM_FLIP_VERTICAL, zgMenu},
    {ecLayer_Transform_Flip_Vertical_Layer, "layer.transform.flip.vertical.layer", zbStr::S_EC_LAYER_TRANSFORM_FLIP_VERTICAL_LAYER, zgMenu},
    {ecLayer_Transform_Flip_Vertical_Filter, "layer.transform.flip.vertical.filter", zbStr::S_EC_LAYER_TRANSFORM_FLIP_VERTICAL_FILTER, zgMenu},
    {ecLayer_Transform_PolarCoordinates, "layer.transform.polarcoordinates", zbStr::S_EC_LAYER_TRANSFORM_POLAR_COORDINATES, zgMenu},
    {ecLayer_Transform_PolarCoordinates2, "layer.transform.polarcoordinates", zbStr::S_EC_LAYER_TRANSFORM_POLAR_COORDINATES, zgMenu},
    {ecLayer_Transform_Twist, "layer.transform.twist", zbStr::S_EC_LAYER_TRANSFORM_TWIST, zgMenu},
    {ecLayer_Transform_Twirl, "layer.transform.twirl", zbStr::S_EC_LAYER_TRANSFORM_TWIRL, zgMenu},
    {ecLayer_Transform_Wave, "layer.transform.wave", zbStr::S_EC_LAYER_TRANSFORM_WAVE, zgMenu},
    {ecLayer_Transform_Floor, "layer.transform.floor", zbStr::S_EC_LAYER_TRANSFORM_FLOOR, zgMenu},
    {ecLayer_Transform_Floor2, "layer.transform.floor", zbStr::S_EC_LAYER_TRANSFORM_FLOOR, zgMenu},
    {ecLayer_Transform_Free, "layer.transform.free", zbStr::S_EC_LAYER_TRANSFORM_FREE, zgMenu},
    {ecLayer_Transform_BothFree, "layer.transform.bothfree", zbStr::S_EC_LAYER_TRANSFORM_BOTH_FREE, zgMenu},
    {ecLayer_Fill_Color, "layer.fill.color", zbStr::S_EC_LAYER_FILL_COLOR, zgMenu},
    {ecLayer_Fill_Gradient, "layer.fill.gradient", zbStr::S_EC_LAYER_FILL_GRADIENT, zgGradient},
    {ecLayer_Fill_Seed, "layer.fill.seed", zbStr::S_EC_LAYER_FILL_SEED, zgSeedFill},
    {ecLayer_Erase_Cut, "layer.erase.cut", zbStr::S_EC_LAYER_ERASE_CUT, zgMenu},
    {ecLayer_Erase_Clear, "layer.erase.clear", zbStr::S_EC_LAYER_ERASE_CLEAR, zgMenu},
    {ecLayer_Erase_Seed, "layer.erase.seed", zbStr::S_EC_LAYER_ERASE_SEED, zgSeedEraser},
    {ecLayer_Figure_Rectangle, "layer.figure.rectangle", zbStr::S_EC_LAYER_FIGURE_RECTANGLE, zgFillRectangle},
    {ecLayer_Figure_Ellipse, "layer.figure.ellipse", zbStr::S_EC_LAYER_FIGURE_ELLIPSE, zgFillEllipse},
    {ecLayer_Figure_Polygon, "layer.figure.polygon", zbStr::S_EC_LAYER_FIGURE_POLYGON, zgFillPolygon},
    {ecLayer_Figure_Text, "layer.figure.text", zbStr::S_EC_LAYER_FIGURE_TEXT, zgFillText},
    {ecLayer_Draw_Stroke, "layer.draw.stroke", zbStr::S_EC_LAYER_DRAW_STROKE, zgDrawLocus},
    {ecLayer_Draw_Tiles, "layer.draw.tiles", zbStr::S_EC_LAYER_DRAW_TILES, zgMenu},
    {ecLayer_Draw_Clouds, "layer.draw.clouds", zbStr::S_EC_LAYER_DRAW_CLOUDS, zgMenu},
    {ecLayer_Draw_CloudsRocks, "layer.draw.cloudsrocks", zbStr::S_EC_LAYER_DRAW_CLOUDS_ROCKS, zgMenu},
    {ecLayer_Draw_Plasma, "layer.draw.plasma", zbStr::S_EC_LAYER_DRAW_PLASMA, zgMenu},
    {ecLayer_Adjustment_Invert_Layer, "layer.adjustment.invert.layer", zbStr::S_EC_LAYER_ADJUSTMENT_INVERT_LAYER, zgMenu},
    {ecLayer_Adjustment_Invert_Filter, "layer.adjustment.invert.filter", zbStr::S_EC_LAYER_ADJUSTMENT_INVERT_LAYER, zgMenu},
    {ecLayer_Adjustment_Levels, "layer.adjustment.levels", zbStr::S_EC_LAYER_ADJUSTMENT_LEVELS, zgMenu},
    {ecLayer_Adjustment_ColorBalance_Gamma, "layer.adjustment.colorbalance.gamma", zbStr::S_EC_LAYER_ADJUSTMENT_COLOR_BALANCE_GAMMA, zgMenu},
    {ecLayer_Adjustment_ColorBalance_Color, "layer.adjustment.colorbalance.color", zbStr::S_EC_LAYER_ADJUSTMENT_COLOR_BALANCE_COLOR, zgMenu},
    {ecLayer_Adjustment_BrightnessContrast, "layer.adjustment.brightnesscontrast", zbStr::S_EC_LAYER_ADJUSTMENT_BRIGHTNESS_CONTRAST, zgMenu},
    {ecLayer_Adjustment_Solarize, "layer.adjustment.solarize", zbStr::S_EC_LAYER_ADJUSTMENT_SOLARIZE, zgMenu},
    {ecLayer_Adjustment_Posterize, "layer.adjustment.posterize", zbStr::S_EC_LAYER_ADJUSTMENT_POSTERIZE, zgMenu},
    {ecLayer_Adjustment_HueSaturation, "layer.adjustment.huesaturation", zbStr::S_EC_LAYER_ADJUSTMENT_HUE_SATURATION, zgMenu},
    {ecLayer_Adjustment_GradientMap, "layer.adjustment.gradientmap", zbStr::S_EC_LAYER_ADJUSTMENT_GRADIENT_MAP, zgMenu},
    {ecLayer_Adjustment_Grayscale, "layer.adjustment.grayscale", zbStr::S_EC_LAYER_ADJUSTMENT_GRAYSCALE, zgMenu},
    {ecLayer_Adjustment_Binarize, "layer.adjustment.binarize", zbStr::S_EC_LAYER_ADJUSTMENT_BINARIZE, zgMenu},
    {ecLayer_Filter_Blur, "layer.filter.blur", zbStr::S_EC_LAYER_FILTER_BLUR, zgMenu},
    {ecLayer_Filter_Blur_More, "layer.filter.blur.more", zbStr::S_EC_LAYER_FILTER_BLUR_MORE, zgMenu},
    {ecLayer_Filter_Blur_MotionBlur, "layer.filter.blur.motionblur", zbStr::S_EC_LAYER_FILTER_BLUR_MOTION_BLUR, zgMenu},
    {ecLayer_Filter_Blur_RadialBlur, "layer.filter.blur.radialblur", zbStr::S_EC_LAYER_FILTER_BLUR_RADIAL_BLUR, zgMenu},
    {ecLayer_Filter_Blur_GaussianBlur, "layer.filter.blur.gaussianblur", zbStr::S_EC_LAYER_FILTER_BLUR_GAUSSIAN_BLUR, zgMenu},
    {ecLayer_Filter_Sharpen, "layer.filter.sharpen", zbStr::S_EC_LAYER_FILTER_SHARPEN, zgMenu},
    {ecLayer_Filter_Sharpen_More, "layer.filter.sharpen.more", zbStr::S_EC_LAYER_FILTER_SHARPEN_MORE, zgMenu},
    {ecLayer_Filter_Sharpen_Custom, "layer.filter.sharpen.custom", zbStr::S_EC_LAYER_FILTER_SHARPEN_CUSTOM, zgMenu},
    {ecLayer_Filter_Custom, "layer.filter.custom", zbStr::S_EC_LAYER_FILTER_CUSTOM, zgMenu},
    {ecLayer_Filter_FindEdges, "layer.filter.findedges", zbStr::S_EC_LAYER_FILTER_FIND_EDGES, zgMenu},
    {ecLayer_Filter_Noise, "layer.filter.noise", zbStr::S_EC_LAYER_FILTER_NOISE, zgMenu},
    {ecLayer_Filter_Emboss, "layer.filter.emboss", zbStr::S_EC_LAYER_FILTER_EMBOSS, zgMenu},
    {ecLayer_Filter_Diffuse, "layer.filter.diffuse", zbStr::S_EC_LAYER_FILTER_DIFFUSE, zgMenu},
    {ecLayer_Filter_Mosaic, "layer.filter.mosaic", zbStr::S_EC_LAYER_FILTER_MOSAIC, zgMenu},
    {ecLayer_Filter_Median, "layer.filter.median", zbStr::S_EC_LAYER_FILTER_MEDIAN, zgMenu},
    {ecLayer_Filter_Lighting, "layer.filter.lighting", zbStr::S_EC_LAYER_FILTER_LIGHTING, zgMenu},
    {ecLayer_Filter_ColorHalftone, "layer.filter.colorhalftone", zbStr::S_EC_LAYER_FILTER_COLOR_HALFTONE, zgMenu},
    {ecLayer_Alpha_Fill, "layer.alpha.fill", zbStr::S_EC_LAYER_ALPHA_FILL, zgMenu},
    {ecLayer_Alpha_Invert, "layer.alpha.invert", zbStr::S_EC_LAYER_ALPHA_INVERT, zgMenu},
    {ecLayer_Alpha_ViaSelection, "layer.alpha.viaselection", zbStr::S_EC_LAYER_ALPHA_VIA_SELECTION, zgMenu},
    {ecLayer_Alpha_ViaDensity, "layer.alpha.viadensity", zbStr::S_EC_LAYER_ALPHA_VIA_DENSITY, zgMenu},
    {ecMask_Create_New, "mask.create.new", zbStr::S_EC_MASK_CREATE_NEW, zgCreate},
    {ecMask_Create_ViaLayer, "mask.create.vialayer", zbStr::S_EC_MASK_CREATE_VIA_LAYER, zgCreate},
    {ecMask_Create_Duplicate, "mask.create.duplicate", zbStr::S_EC_MASK_CREATE_DUPLICATE, zgCreate},
    {ecMask_Delete, "mask.delete", zbStr::S_EC_MASK_DELETE, zgDelete},
    {ecMask_Merge, "mask.merge", zbStr::S_EC_MASK_MERGE, zgMenu},
    {ecMask_Property_Offset, "mask.property.offset", zbStr::S_EC_MASK_PROPERTY_OFFSET, zgMenu},
    {ecMask_Property_Crop, "mask.property.crop", zbStr::S_EC_MASK_PROPERTY_CROP, zgMenu},
    {ecMask_Property_Order, "mask.property.order", zbStr::S_EC_MASK_PROPERTY_ORDER, zgMenu},
    {ecMask_Property_Name, "mask.property.name", zbStr::S_EC_MASK_PROPERTY_NAME, zgMenu},
    {ecMask_Property_Activate, "mask.property.activate", zbStr::S_EC_MASK_PROPERTY_ACTIVATE, zgMenu},
    {ecMask_Property_Enabled, "mask.property.enabled", zbStr::S_EC_MASK_PROPERTY_ENABLED, zgMenu},
    {ecMask_Fill_All, "mask.fill.all", zbStr::S_EC_MASK_FILL_ALL, zgMenu},
    {ecMask_Fill_None, "mask.fill.none", zbStr::S_EC_MASK_FILL_NONE, zgMenu},
    {ecMask_Fill_Seed, "mask.fill.seed", zbStr::S_EC_MASK_FILL_SEED, zgMagicWand},
    {ecMask_Fill_ColorRange, "mask.fill.colorrange", zbStr::S_EC_MASK_FILL_COLOR_RANGE, zgMenu},
    {ecMask_Figure_Rectangle, "mask.figure.rectangle", zbStr::S_EC_MASK_FIGURE_RECTANGLE, zgSelectRectangle},
    {ecMask_Figure_Ellipse, "mask.figure.ellipse", zbStr::S_EC_MASK_FIGURE_ELLIPSE, zgSelectEllipse},
    {ecMask_Figure_Polygon, "mask.figure.polygon", zbStr::S_EC_MASK_FIGURE_POLYGON, zgSelectPolygon},
    {ecMask_Figure_Text, "mask.figure.text", zbStr::S_EC_MASK_FIGURE_TEXT, zgSelectText},
    {ecMask_Filter_Inflate, "mask.filter.inflate", zbStr::S_EC_MASK_FILTER_INFLATE, zgMenu},
    {ecMask_Filter_Deflate, "mask.filter.deflate", zbStr::S_EC_MASK_FILTER_DEFLATE, zgMenu},
    {ecMask_Adjustment_Invert, "mask.adjustment.invert", zbStr::S_EC_MASK_ADJUSTMENT_INVERT, zgMenu},
    {ecMask_Transform_Free, "mask.transform", zbStr::S_EC_MASK_TRANSFORM_FREE, zgMenu},
    {ecVisibility_Layer_All, "visibility.layer.all", zbStr::S_EC_VISIBILITY_LAYER_ALL, zgMenu},
    {ecVisibility_Layer_Only, "visibility.layer.only", zbStr::S_EC_VISIBILITY_LAYER_ONLY, zgMenu},
    {ecVisibility_Layer_Flip, "visibility.layer.flip", zbStr::S_EC_VISIBILITY_LAYER_FLIP, zgMenu},
    {ecVisibility_Selection_Walkants, "visibility.selection.walkants", zbStr::S_EC_VISIBILITY_SELECTION_WALKANTS, zgMenu},
}};

namespace {

// One explicit row: the header's group and code and the kind they read back as. Each pair may
// appear once in this table and in the other sources together, or the map build throws.
struct SPacketKind {
    std::uint8_t group;
    std::uint8_t code;
    TEventCode ec;
};

// A row keyed by one code. Filter rows repeat their code in every filter group, and legacy rows
// hold opcodes up to 65535, which is why the code takes 16 bits.
struct SCodeKind {
    // For filter rows only the low byte range is valid, since buildPacketMap uses it as the second
    // index of a 256-entry row.
    std::uint16_t code;
    TEventCode ec;
};

// Packet header -> kind, one row per (group, code). (10, 7) moves a mask within the
// mask list and (10, 8) moves the active mask by an offset, yet they are listed as
// offset and order: kept as recorded files and statistics already name them.
constexpr SPacketKind kPacketKinds[] = {
    {2, 0, ecImage_Create_New},
    {2, 8, ecImage_Create_New},
    {2, 1, ecImage_Property_Color},
    {2, 2, ecImage_Property_Size},
    {2, 3, ecImage_Transform_Scale},
    {2, 9, ecImage_Transform_Scale},
    {2, 12, ecImage_Transform_Scale2},
    {2, 4, ecImage_Transform_Rotate_90},
    {2, 5, ecImage_Transform_Rotate_270},
    {2, 6, ecImage_Property_Size_Crop},
    {2, 11, ecImage_Property_Size_Crop},
    {2, 7, ecLayer_Merge_Visible},
    {2, 10, ecLayer_Merge_Visible},
    {2, 16, ecVisibleLayer_Transform_Flip_Horizontal},
    {2, 17, ecVisibleLayer_Transform_Flip_Vertical},
    {2, 18, ecVisibleLayer_Transform_Rotate_180},
    {2, 19, ecVisibleLayer_Adjustment_Invert},
    {2, 24, ecVisibility_Layer_All},
    {2, 25, ecVisibility_Layer_Only},
    {2, 26, ecVisibility_Layer_Flip},
    {2, 32, ecImage_Transform_Flip_Horizontal},
    {2, 33, ecImage_Transform_Flip_Vertical},
    {2, 34, ecImage_Transform_Rotate_180},
    {2, 35, ecImage_Adjustment_Invert},
    {2, 254, ecEvent_Begin},
    {2, 255, ecEvent_End},
    {4, 0, ecLayer_Create_New},
    {4, 11, ecLayer_Create_New},
    {4, 14, ecLayer_Create_New},
    {4, 1, ecLayer_Delete},
    {4, 2, ecLayer_Erase_Clear},
    {4, 3, ecLayer_Create_Duplicate},
    {4, 4, ecLayer_Property_Order},
    {4, 5, ecLayer_Merge_Down},
    {4, 10, ecLayer_Merge_Down},
    {4, 6, ecLayer_Property_Offset},
    {4, 7, ecLayer_Property_Offset},
    {4, 12, ecLayer_Property_Offset},
    {4, 13, ecLayer_Property_Offset},
    {4, 8, ecLayer_Property_Crop},
    {4, 9, ecLayer_Erase_Cut},
    {4, 16, ecLayer_Property_Blend_Mode},
    {4, 21, ecLayer_Property_Blend_Mode},
    {4, 17, ecLayer_Property_Blend_Opacity},
    {4, 18, ecLayer_Property_Visibility},
    {4, 19, ecLayer_Property_Name},
    {4, 26, ecLayer_Property_Name},
    {4, 20, ecLayer_Property_Protect_Alpha},
    {4, 24, ecLayer_Alpha_Fill},
    {4, 25, ecLayer_Alpha_Invert},
    {4, 32, ecLayer_Transform_Flip_Horizontal_Layer},
    {4, 33, ecLayer_Transform_Flip_Vertical_Layer},
    {4, 34, ecLayer_Transform_Rotate_180_Layer},
    {4, 35, ecLayer_Adjustment_Invert_Layer},
    {4, 36, ecLayer_Transform_Rotate_90_Layer},
    {4, 37, ecLayer_Transform_Rotate_270_Layer},
    {4, 38, ecLayer_Transform_Rotate_Layer},
    {4, 39, ecLayer_Transform_Scale_Layer},
    {4, 40, ecLayer_Transform_Rotate_Layer2},
    {4, 41, ecLayer_Transform_Scale_Layer2},
    {4, 48, ecLayer_Transform_Flip_Horizontal},
    {4, 49, ecLayer_Transform_Flip_Vertical},
    {4, 50, ecLayer_Transform_Rotate_180},
    {4, 51, ecLayer_Adjustment_Invert_Filter},
    {4, 52, ecLayer_Property_Clipping_On},
    {4, 53, ecLayer_Property_Clipping_Off},
    {4, 54, ecLayer_Property_Clipping_GroupRelease},
    {4, 55, ecLayer_Property_Clipping_Groupbind},
    {4, 56, ecLayer_Transform_Free},
    {4, 57, ecLayer_Transform_BothFree},
    {5, 0, ecLayer_Property_LinkLevel_Down},
    {5, 1, ecLayer_Property_LinkLevel_Up},
    {5, 8, ecLayer_Delete},
    {5, 9, ecLayer_Property_Offset},
    {5, 10, ecLayer_Property_Offset},
    {5, 11, ecLayer_Property_Order},
    {5, 12, ecLayer_Merge_Link},
    {5, 13, ecLayer_Delete_Link},
    {5, 16, ecLayer_Property_Visibility},
    {6, 0, ecLayer_Fill_Color},
    {6, 5, ecLayer_Fill_Color},
    {6, 1, ecLayer_Figure_Rectangle},
    {6, 2, ecLayer_Fill_Gradient},
    {6, 3, ecLayer_Figure_Ellipse},
    {6, 6, ecLayer_Figure_Ellipse},
    {6, 4, ecLayer_Figure_Polygon},
    {10, 0, ecMask_Create_New},
    {10, 1, ecMask_Fill_None},
    {10, 2, ecMask_Delete},
    {10, 3, ecMask_Adjustment_Invert},
    {10, 4, ecMask_Create_Duplicate},
    {10, 5, ecMask_Property_Activate},
    {10, 6, ecMask_Property_Crop},
    {10, 7, ecMask_Property_Offset},
    {10, 8, ecMask_Property_Order},
    {10, 9, ecMask_Merge},
    {10, 10, ecMask_Filter_Inflate},
    {10, 25, ecMask_Filter_Inflate},
    {10, 11, ecLayer_Create_Split},
    {10, 24, ecLayer_Create_Split},
    {10, 12, ecMask_Property_Name},
    {10, 15, ecMask_Property_Name},
    {10, 13, ecVisibility_Selection_Walkants},
    {10, 14, ecMask_Property_Enabled},
    {10, 16, ecMask_Figure_Rectangle},
    {10, 17, ecMask_Figure_Ellipse},
    {10, 19, ecMask_Figure_Ellipse},
    {10, 18, ecMask_Figure_Polygon},
    {10, 20, ecMask_Fill_All},
    {10, 21, ecLayer_Alpha_ViaSelection},
    {10, 22, ecMask_Create_ViaLayer},
    {10, 26, ecMask_Filter_Deflate},
    {10, 32, ecMask_Transform_Free},
    {12, 0, ecLayer_Create_Paste},
    {12, 1, ecLayer_Create_Paste},
    {12, 3, ecLayer_Create_Paste},
    {12, 4, ecLayer_Create_Paste},
    {12, 2, ecImage_Create_Open},
    {12, 5, ecImage_Create_Open},
    {13, 0, ecLayer_Fill_Seed},
    {13, 2, ecLayer_Fill_Seed},
    {13, 1, ecMask_Fill_Seed},
    {13, 3, ecMask_Fill_Seed},
    {13, 4, ecLayer_Erase_Seed},
    {13, 5, ecLayer_Erase_Seed},
    {13, 16, ecLayer_Figure_Text},
    {13, 17, ecMask_Figure_Text},
    {13, 32, ecMask_Fill_ColorRange},
};

// Every code of these groups is a stroke point packet.
constexpr std::uint8_t kStrokeGroups[] = {17, 18};

// The filter groups share one code table.
constexpr std::uint8_t kFilterGroups[] = {32, 33, 34, 35, 38};
// Each row is put into every group of kFilterGroups, so (32, 2) and (38, 2) both read as motion
// blur. A code repeated within this table, or shared with an explicit row in the same group, makes
// the build throw. Several codes share one kind: 35, 69, 80 and 85 all read as a wave transform,
// and 37, 38 and 72 as clouds with rocks.
constexpr SCodeKind kFilterKinds[] = {
    {0, ecLayer_Filter_Blur},
    {64, ecLayer_Filter_Blur},
    {1, ecLayer_Filter_Blur_More},
    {65, ecLayer_Filter_Blur_More},
    {2, ecLayer_Filter_Blur_MotionBlur},
    {4, ecLayer_Filter_Blur_MotionBlur},
    {3, ecLayer_Filter_Blur_RadialBlur},
    {66, ecLayer_Filter_Blur_RadialBlur},
    {32, ecLayer_Filter_Blur_GaussianBlur},
    {67, ecLayer_Filter_Blur_GaussianBlur},
    {8, ecLayer_Filter_Sharpen},
    {12, ecLayer_Filter_Sharpen},
    {9, ecLayer_Filter_Sharpen_More},
    {13, ecLayer_Filter_Sharpen_More},
    {10, ecLayer_Filter_Sharpen_Custom},
    {14, ecLayer_Filter_Sharpen_Custom},
    {16, ecLayer_Adjustment_Levels},
    {60, ecLayer_Adjustment_Levels},
    {17, ecLayer_Adjustment_ColorBalance_Gamma},
    {24, ecLayer_Adjustment_ColorBalance_Color},
    {18, ecLayer_Adjustment_BrightnessContrast},
    {62, ecLayer_Adjustment_BrightnessContrast},
    {19, ecLayer_Adjustment_HueSaturation},
    {61, ecLayer_Adjustment_HueSaturation},
    {20, ecLayer_Adjustment_Grayscale},
    {87, ecLayer_Adjustment_Grayscale},
    {21, ecLayer_Adjustment_Posterize},
    {27, ecLayer_Adjustment_Posterize},
    {22, ecLayer_Filter_Noise},
    {25, ecLayer_Filter_Noise},
    {23, ecLayer_Filter_Mosaic},
    {26, ecLayer_Filter_Mosaic},
    {33, ecLayer_Transform_Twist},
    {34, ecLayer_Filter_Emboss},
    {50, ecLayer_Filter_Emboss},
    {35, ecLayer_Transform_Wave},
    {69, ecLayer_Transform_Wave},
    {80, ecLayer_Transform_Wave},
    {85, ecLayer_Transform_Wave},
    {36, ecLayer_Draw_Tiles},
    {73, ecLayer_Draw_Tiles},
    {37, ecLayer_Draw_CloudsRocks},
    {38, ecLayer_Draw_CloudsRocks},
    {72, ecLayer_Draw_CloudsRocks},
    {39, ecLayer_Filter_Lighting},
    {74, ecLayer_Filter_Lighting},
    {40, ecLayer_Transform_Floor},
    {99, ecLayer_Transform_Floor2},
    {48, ecLayer_Filter_ColorHalftone},
    {49, ecLayer_Adjustment_Binarize},
    {51, ecLayer_Filter_Custom},
    {52, ecLayer_Alpha_ViaDensity},
    {63, ecLayer_Alpha_ViaDensity},
    {53, ecLayer_Filter_FindEdges},
    {54, ecLayer_Adjustment_GradientMap},
    {55, ecLayer_Transform_PolarCoordinates},
    {98, ecLayer_Transform_PolarCoordinates2},
    {56, ecLayer_Adjustment_Solarize},
    {57, ecLayer_Transform_Scale_Filter},
    {96, ecLayer_Transform_Scale_Filter2},
    {58, ecLayer_Transform_Rotate_Filter},
    {97, ecLayer_Transform_Rotate_Filter2},
    {59, ecLayer_Filter_Diffuse},
    {68, ecLayer_Transform_Twirl},
    {70, ecLayer_Draw_Clouds},
    {71, ecLayer_Draw_Plasma},
    {81, ecLayer_Adjustment_Invert_Filter},
    {82, ecLayer_Transform_Flip_Horizontal_Filter},
    {83, ecLayer_Transform_Flip_Vertical_Filter},
    {84, ecLayer_Transform_Rotate_180_Filter},
    {86, ecLayer_Filter_Median},
};

// Version-1.1 opcode -> kind; the lock markers (768 to 783) are left out on purpose.
constexpr SCodeKind kLegacyKinds[] = {
    {0, ecLayer_Draw_Stroke},
    {1, ecLayer_Draw_Stroke},
    {2, ecLayer_Draw_Stroke},
    {3, ecLayer_Draw_Stroke},
    {4, ecLayer_Draw_Stroke},
    {305, ecLayer_Draw_Stroke},
    {256, ecLayer_Create_New},
    {257, ecLayer_Delete},
    {258, ecLayer_Merge_Visible},
    {259, ecLayer_Create_Duplicate},
    {260, ecLayer_Property_Order},
    {261, ecLayer_Merge_Down},
    {272, ecEvent_Undo},
    {273, ecLayer_Property_Activate},
    {274, ecLayer_Property_Visibility},
    {277, ecLayer_Property_Visibility},
    {275, ecLayer_Property_Blend_Opacity},
    {276, ecLayer_Property_Blend_Mode},
    {288, ecLayer_Transform_Flip_Vertical_Layer},
    {289, ecLayer_Transform_Flip_Horizontal_Layer},
    {290, ecLayer_Transform_Rotate_180_Layer},
    {291, ecLayer_Adjustment_Invert_Layer},
    {292, ecLayer_Erase_Clear},
    {293, ecLayer_Fill_Color},
    {294, ecLayer_Property_Offset},
    {295, ecLayer_Figure_Rectangle},
    {296, ecLayer_Figure_Rectangle},
    {297, ecLayer_Figure_Polygon},
    {304, ecLayer_Figure_Polygon},
    {512, ecImage_Create_New},
    {520, ecImage_Create_New},
    {513, ecImage_Property_Color},
    {514, ecImage_Property_Size},
    {515, ecImage_Transform_Scale},
    {516, ecImage_Transform_Rotate_90},
    {517, ecImage_Transform_Rotate_270},
    {528, ecVisibleLayer_Transform_Flip_Vertical},
    {529, ecVisibleLayer_Transform_Flip_Horizontal},
    {530, ecVisibleLayer_Transform_Rotate_180},
    {531, ecVisibleLayer_Adjustment_Invert},
    {65535, ecEvent_End},
};

using PacketMap = std::array<std::array<TEventCode, 256>, 256>;

// Builds the (group, code) lookup; a pair named twice stops the build.
consteval PacketMap buildPacketMap()
{
    // map{} fills every entry with zero, and zero is ecNop because kindsAreInOrder proves that
    // eventKinds' first row, ecNop, has code 0. Any pair no source names therefore reads as ecNop.
    PacketMap map{};
    // put refuses a pair that already holds a kind. A throw inside a consteval function ends
    // compilation with this message, so a later row can never quietly replace an earlier one,
    // whichever of the three sources it comes from.
    auto put = [&map](int group, int code, TEventCode ec) {
        if (map[group][code] != ecNop) throw "event code table names a pair twice";
        map[group][code] = ec;
    };
    // Explicit rows go in first, then all 256 codes of groups 17 and 18, then the filter rows in
    // each filter group. The order does not change the result, since every put checks its slot
    // first.
    for (const auto& row : kPacketKinds) put(row.group, row.code, row.ec);
    // Every code of a stroke group is taken, so no explicit or filter row may use group 17 or 18.
    for (int group : kStrokeGroups)
        for (int code = 0; code < 256; ++code) put(group, code, ecLayer_Draw_Stroke);
    // Five groups times the filter rows; a group added to kFilterGroups gets the whole code table
    // at once.
    for (int group : kFilterGroups)
        for (const auto& row : kFilterKinds) put(group, row.code, row.ec);
    return map;
}

// Built once during compilation, 65536 entries, so getEventCode is a single index with no search
// at run time.
constexpr PacketMap kPacketMap = buildPacketMap();

// Compares every pair of legacy rows. getLegacyEventCode stops at the first match, so a repeated
// opcode would silently hide its later row.
consteval bool legacyOpsAreUnique()
{
    for (std::size_t i = 0; i < std::size(kLegacyKinds); ++i)
        for (std::size_t j = i + 1; j < std::size(kLegacyKinds); ++j)
            if (kLegacyKinds[i].code == kLegacyKinds[j].code) return false;
    return true;
}
// Stops compilation when any legacy opcode appears twice.
static_assert(legacyOpsAreUnique());

// kindOf indexes eventKinds by kind, so row i must describe kind i. A row left out of the
// initializer leaves a value-initialized row with code 0 at the end, and the check then fails at
// the first place after the gap where the codes no longer match their positions.
consteval bool kindsAreInOrder()
{
    for (int i = 0; i < zbEventCodeCount; ++i)
        if (eventKinds[i].code != i) return false;
    return true;
}
// Stops compilation when a kind row is out of place or missing.
static_assert(kindsAreInOrder());

// Kinds at or beyond zbEventCodeCount fall back to the ecNop row, so the accessors below return an
// empty key, caption id 0 and the menu glyph for them rather than reading past the table.
const SEventKind& kindOf(TEventCode ec)
{
    return eventKinds[ec < zbEventCodeCount ? ec : ecNop];
}

}  // namespace

// Both indexes are bytes, so every pair is in range. An unlisted pair such as (3, 0) gives ecNop,
// any code of group 17 gives a stroke, and (34, 67) gives a Gaussian blur.
TEventCode getEventCode(std::uint8_t group, std::uint8_t code) { return kPacketMap[group][code]; }

// Linear search over the legacy rows, where the first match wins. Unlisted opcodes, including the
// lock markers 768 to 783, give ecNop; for example 305 reads as a stroke, 272 as an undo and 65535
// as the end event.
TEventCode getLegacyEventCode(std::uint16_t op)
{
    for (const auto& row : kLegacyKinds)
        if (row.code == op) return row.ec;
    return ecNop;
}

// An id of 0, which the ecNop row holds, gives an empty string without touching the string table.
// Any other id goes through zbRes::loadString.
std::string getEventCaption(TEventCode ec)
{
    const int id = kindOf(ec).captionId;
    return id ? zbRes::loadString(id) : std::string();
}

// The raw caption id, 0 for ecNop and for kinds out of range.
int getEventCaptionId(TEventCode ec) { return kindOf(ec).captionId; }

// The first and second forms of a command share one key, so ecImage_Transform_Scale and
// ecImage_Transform_Scale2 both count under image.transform.scale. ecNop gives an empty string,
// never null.
const char* getEventStatKey(TEventCode ec) { return kindOf(ec).statKey; }

// The glyph from the kind's row; kinds out of range get zgMenu through the ecNop row.
TzBGlyphType getEventGlyph(TEventCode ec) { return kindOf(ec).glyph; }

}  // namespace evnt
