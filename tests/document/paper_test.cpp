// A paper's construction, state and setup events.
#include <cmath>

#include "paper_fixture.h"

using papertest::PaperEnvTest;

namespace {

// Adds no members of its own, so each test below runs on PaperEnvTest's setup and uses its window,
// profile, palette, main and flow as they stand.
class PaperTest : public PaperEnvTest {};

TEST_F(PaperTest, CreatedPaperHoldsItsManagersAndStartsRecording)
{
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->layerMngr);
    EXPECT_EQ(p->getLayerCount(), 0);
    ASSERT_TRUE(p->maskMngr);
    // A new paper's mask list already holds one mask, and the list's owner is the paper itself.
    EXPECT_EQ(p->maskMngr->getMaskCount(), 1);
    EXPECT_EQ(p->maskMngr->ownerObj, p.get());
    EXPECT_FALSE(p->m_select);
    ASSERT_TRUE(p->eventMngr);
    EXPECT_TRUE(p->eventMngr->isRecording());
    EXPECT_TRUE(p->m_grad);
    EXPECT_EQ(p->m_fnDraw, &paperDraw::drawEntry2);
    EXPECT_EQ(p->actPaintLevel, PAINT_LEVEL_zB2);
    EXPECT_TRUE(p->bVisCanvasCol);
    EXPECT_EQ(p->m_canvascolor, 0xFFFFFFu);
    // Unary plus turns a narrow or packed field into a plain int, so the comparison works on a
    // value and a failure prints a number.
    EXPECT_EQ(+(p->m_gridSize.x), 25);
    EXPECT_EQ(p->m_degree, 0.0f);
    EXPECT_EQ(p->m_cos, 1.0f);
    EXPECT_EQ(+(p->FDisplayFraction.Numerator), 1);
    EXPECT_EQ(+(p->FDisplayFraction.Denominator), 1);
    EXPECT_FALSE(p->m_ready);
    // Every zoom cache is already allocated right after Create, before any document exists.
    for (const auto& c : p->zoom_vramCaches) EXPECT_TRUE(c);
}

// Each maker below breaks one step of Create: it returns null, it throws, it empties the mask list
// with deleteAll, it passes 0 as the recorder's last constructor argument, or it refuses to start
// recording.
CLayerMngr* noLayerMngr(int32_t) { return nullptr; }
CLayerMngr* throwingLayerMngr(int32_t) { throw std::bad_alloc(); }
CMaskMngr* noMaskMngr(IMaskOwner*, int32_t) { return nullptr; }
CMaskMngr* emptyMaskMngr(IMaskOwner* o, int32_t cap)
{
    auto* m = new CMaskMngr(o, cap);
    m->deleteAll();
    return m;
}
CEventMngr* noEventMngr(IEventMngrOwner*, uint32_t, uint32_t) { return nullptr; }
CEventMngr* unusableEventMngr(IEventMngrOwner* o, uint32_t mlen, uint32_t) { return new CEventMngr(o, mlen, 0); }
bool refuseStart(CEventMngr*, TStroke*, IToneMngr*, uint32_t, uint32_t) { return false; }

TEST_F(PaperTest, PaperIsNotCreatedWhenAManagerFails)
{
    struct Case {
        const char* what;
        SPaperMakers makers;
    };
    // The designated initializer replaces one maker per case, and the other fields keep their
    // default initializers.
    const Case cases[] = {
        {"no layer stack", SPaperMakers{.layerMngr = noLayerMngr}},
        {"layer stack throws", SPaperMakers{.layerMngr = throwingLayerMngr}},
        {"no mask list", SPaperMakers{.maskMngr = noMaskMngr}},
        {"mask list without a mask", SPaperMakers{.maskMngr = emptyMaskMngr}},
        {"no recorder", SPaperMakers{.eventMngr = noEventMngr}},
        {"unusable recorder", SPaperMakers{.eventMngr = unusableEventMngr}},
        {"recorder does not start", SPaperMakers{.startRecording = refuseStart}},
    };
    // Create must give back a null pointer in every case, and the case's text names the one that
    // failed.
    for (const Case& c : cases) EXPECT_FALSE(TPaper::Create(&window, &c.makers)) << c.what;
}

CUndoMngrEx* noUndoMngr(IUndoPaper*, CLayerMngr*, int32_t, int32_t, int32_t) { return nullptr; }

TEST_F(PaperTest, DocumentUndoManagerFollowsTheProfileAndMayBeMissing)
{
    // The undo depth is set before Create, because the document undo manager is built from the
    // profile at that point.
    profile.undo = 5;
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->undoMngrEx);
    EXPECT_TRUE(p->isUndoEnable());
    // The undo manager is owned by the layer manager, while its paper link is the paper's undo
    // view rather than the paper itself.
    EXPECT_EQ(p->undoMngrEx->ownerObj, p->layerMngr.get());
    EXPECT_EQ(p->undoMngrEx->ownerPaper, p->undoView());

    // The paper-colour step goes through the paper's undo view.
    TFlowImage fl(p.get());
    ASSERT_TRUE(p->eventEditCreate("c", &fl, 8, 8, 8, 8, 72, false, false));
    // Only the low 24 bits are stored, so 0xFF336699 becomes 0x336699.
    p->undoView()->changePaperColor(0xFF336699u);
    EXPECT_EQ(p->m_canvascolor, 0x336699u);
    EXPECT_EQ(p->m_vram->getColor(0, 0) & 0xFFFFFF, 0xFFFFFFu);  // the opaque white layer covers it
    EXPECT_EQ(p->undoView()->undoMaskList()->getMaskCount(), 1);

    // A null undo maker does not stop Create, unlike the other makers; the paper is simply built
    // without undo.
    const SPaperMakers none{.undoMngr = noUndoMngr};
    auto q = TPaper::Create(&window, &none);
    ASSERT_TRUE(q);
    EXPECT_FALSE(q->undoMngrEx);
    EXPECT_FALSE(q->isUndoEnable());
}

// The cases show the canvas stays shown only when ctp is false, and the layer pixel's alpha is 0
// whenever ltp is true.
TEST_F(PaperTest, EventEditCreateSetsUpTheDocument)
{
    struct Case {
        bool ctp, ltp;
        bool canvasShown;
        uint8_t alpha;
    };
    for (const Case c : {Case{false, false, true, 255}, Case{true, true, false, 0}, Case{false, true, true, 0}}) {
        int readyCalls = 0;
        auto p = TPaper::Create(&window);
        ASSERT_TRUE(p);
        p->FOnChangeReadyStateData = &readyCalls;
        // The lambda captures nothing, so it converts to a plain function pointer, and it reaches
        // its counter only through the data pointer set above.
        p->FOnChangeReadyState = [](TPaper*, bool ready, void* data) {
            if (ready) ++*static_cast<int*>(data);
        };
        TFlowImage fl(p.get());
        ASSERT_TRUE(p->eventEditCreate("a/b.lvn", &fl, 40, 30, 40, 30, 350, c.ctp, c.ltp));
        EXPECT_EQ(p->bVisCanvasCol, c.canvasShown);
        EXPECT_EQ(p->m_paperDPI, 350);
        EXPECT_EQ(p->getLayerCount(), 1);
        EXPECT_EQ(p->ActiveLayer(), 0);
        const CLayerData* ld = p->getActiveLayerData();
        ASSERT_TRUE(ld);
        EXPECT_EQ(ld->mode, LM_STD);
        EXPECT_TRUE(ld->visible);
        EXPECT_FALSE(ld->title.empty());
        // The top byte of the 32-bit pixel is its alpha.
        EXPECT_EQ(ld->imageTC->getColor(5, 5) >> 24, c.alpha);
        EXPECT_TRUE(p->m_ready);
        EXPECT_EQ(readyCalls, 1);
        EXPECT_EQ(+(p->m_vram->m_dwWidth), 40);
        // The expected sizes show cache i holding the paper at 1/2^i and never below one pixel: 40
        // >> 1 = 20, while 30 >> 7 = 0 becomes 1.
        EXPECT_EQ(+(p->zoom_vramCaches[1]->m_dwWidth), 20);
        EXPECT_EQ(+(p->zoom_vramCaches[7]->m_dwHeight), 1);
        EXPECT_EQ(fl.m_layerIdx, 0);
        EXPECT_EQ(fl.m_imageType, fitActiveLayer);
        // Creation recorded, then the recording start closes the unit.
        SEventHdr last{};
        ASSERT_TRUE(p->eventMngr->peekLastUnitHeader(last));
        EXPECT_EQ(+last.group, 2);
        EXPECT_EQ(+last.code, 254);
        EXPECT_GT(p->eventMngr->curLength, 28u);
        TPoint g0, g1;
        p->getGradationFX(g0, g1);
        // The gradient end x is the paper width in 16.16 fixed point, so 40 << 16 = 2621440.
        EXPECT_EQ(+(g1.x), 40 << 16);
        p->FOnChangeReadyState = nullptr;
    }
}

TEST_F(PaperTest, PaperSidesStayBelowTheRasterLimits)
{
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    TFlowImage fl(p.get());
    // A side of 32768 is refused, so each side must stay between 1 and 32767.
    EXPECT_FALSE(p->eventEditCreate("x", &fl, 32768, 10, 32768, 10, 72, false, false));
    EXPECT_FALSE(p->changePaperSize(&fl, 0, 10));
    EXPECT_FALSE(p->changePaperSize(&fl, 10, 32768));
    // The byte count 32767 * 32767 * 4 = 4294705156 is past 2^31, whereas 32767 * 2 * 4 = 262136
    // is accepted below.
    EXPECT_FALSE(p->changePaperSize(&fl, 32767, 32767));  // w * h * 4 reaches 2^31
    // A refused change leaves the paper size as it was, which is still 0 here.
    EXPECT_EQ(+(p->m_paperSize.x), 0);
    EXPECT_TRUE(p->changePaperSize(&fl, 32767, 2));
    EXPECT_EQ(+(p->m_paperSize.x), 32767);
}

// The angle wraps into (-360, 0], so 90 gives -270 and 720 gives 0. At right angles sin and cos
// are exactly 0 or ±1, which lets EXPECT_EQ compare them.
TEST_F(PaperTest, SetViewDegreeWrapsIntoOneTurnAndSnapsRightAngles)
{
    struct Case {
        float in, deg, sn, cs;
    };
    const Case cases[] = {
        {90, -270, 1, 0}, {-360, 0, 0, 1}, {720, 0, 0, 1}, {-90, -90, -1, 0}, {180, -180, 0, -1}, {0, 0, 0, 1},
    };
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    for (const Case& c : cases) {
        p->SetViewDegree(c.in);
        EXPECT_EQ(p->m_degree, c.deg) << c.in;
        EXPECT_EQ(p->m_sin, c.sn) << c.in;
        EXPECT_EQ(p->m_cos, c.cs) << c.in;
    }
    p->SetViewDegree(30);
    EXPECT_FLOAT_EQ(p->m_degree, -330.0f);
    EXPECT_NEAR(p->m_sin, 0.5f, 1e-6);
    p->SetViewDegree(1e30f);  // a hostile angle ends inside one turn
    EXPECT_GT(p->m_degree, -360.0f);
    EXPECT_LE(p->m_degree, 0.0f);
    // SetViewRot takes radians and stores degrees without wrapping, so π/2 gives 90.
    p->SetViewRot(float(M_PI / 2));
    EXPECT_FLOAT_EQ(p->m_degree, 90.0f);  // not wrapped
}

TEST_F(PaperTest, DocumentGradientTakesThePalettesKind)
{
    // Create copies the palette's gradient settings into the paper.
    palette.grad = SGradAttr{0, gtGrade, gmReturn, grEndless, 3};
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    evBrush::SGradAttr a{};
    p->getGradType(a);
    EXPECT_EQ(a.gradType, gtGrade);
    EXPECT_EQ(a.gradMap, gmReturn);
    EXPECT_EQ(a.gradRep, grEndless);
    EXPECT_EQ(+a.gradRepCnt, 3);
    // An out-of-range kind makes dispatchGradType keep the current gradient.
    palette.grad.gradType = eGradType(9);  // refused: the gradient stays
    p->dispatchGradType();
    p->getGradType(a);
    EXPECT_EQ(a.gradType, gtGrade);
}

TEST_F(PaperTest, AddViewRotPointMovesAgainstTheTurnedOffset)
{
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    p->SetViewRotPoint(100, 50);
    p->SetViewDegree(-90);  // sin -1, cos 0
    p->AddViewRotPoint(3, 4);
    // With sin -1 and cos 0, the offset (3, 4) turns to (4, -3), so vrX = 100 - 4 = 96 and vrY =
    // 50 + 3 = 53.
    EXPECT_EQ(p->m_vrX, 100 - (0 * 3 - (-1) * 4));
    EXPECT_EQ(p->m_vrY, 50 - (-1 * 3 + 0 * 4));
}

TEST_F(PaperTest, GridCellsBelowThreeBecomeTwo)
{
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    // Cell sides of 1 and 0 are both raised to 2, while 3 is kept as given.
    p->SetGrid(true, 1, 0, false);
    EXPECT_TRUE(p->m_visGrid);
    EXPECT_EQ(+(p->m_gridSize.x), 2);
    EXPECT_EQ(+(p->m_gridSize.y), 2);
    p->SetGrid(true, 3, 7, false);
    EXPECT_EQ(+(p->m_gridSize.x), 3);
    // Changing the grid marks the composite as needing a redraw.
    EXPECT_TRUE(p->isVramDirty());
    p->dispatchGridSize(false);
    // dispatchGridSize replaces whatever SetGrid stored with 10 by 12 from the fixture's settings.
    EXPECT_EQ(+(p->m_gridSize.x), 10);
    EXPECT_EQ(+(p->m_gridSize.y), 12);
}

TEST_F(PaperTest, CanvasSwitchesActOnlyOnAWhiteCanvas)
{
    auto p = makePaper(16, 16);
    ASSERT_TRUE(p);
    p->m_canvascolor = 0xFFEEDD;
    // The background pattern is refused on any canvas colour other than 0xFFFFFF.
    EXPECT_FALSE(p->switchVisBGPattern(true));
    EXPECT_FALSE(p->bVisBGPat);
    p->m_canvascolor = 0xFFFFFF;
    // Each switch returns true only when it changes a flag, so asking for the current state
    // returns false.
    EXPECT_FALSE(p->switchVisCanvasColor(true));  // nothing changes
    EXPECT_TRUE(p->switchVisCanvasColor(false));
    EXPECT_FALSE(p->bVisCanvasCol);
    // Turning the pattern on leaves the canvas colour hidden.
    EXPECT_TRUE(p->switchVisBGPattern(true));
    EXPECT_TRUE(p->bVisBGPat);
    EXPECT_FALSE(p->bVisCanvasCol);
}

TEST_F(PaperTest, CaptionCarriesTheModeAndProtectionTags)
{
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    p->m_filename = "/home/u/pics/cat.lvn";
    // Only the base name is shown unless profile.fullpath is set. The network mode and the lock
    // add tags in parentheses, and the shutdown mode adds no mode tag.
    EXPECT_EQ(p->GetCaption(), "cat.lvn");
    p->m_paperMode = PM_NETWORK;
    p->m_lockedMode = true;
    EXPECT_EQ(p->GetCaption(), "cat.lvn( ネットワーク 保護 )");
    p->m_paperMode = PM_SHUTDOWN;
    EXPECT_EQ(p->GetCaption(), "cat.lvn( 保護 )");
    profile.fullpath = true;
    p->m_lockedMode = false;
    EXPECT_EQ(p->GetCaption(), "/home/u/pics/cat.lvn");
}

TEST_F(PaperTest, LayersInheritTheGroupLevelBelowAndMaxSizeTakesEachSide)
{
    auto p = TPaper::Create(&window);
    ASSERT_TRUE(p);
    sSize sz{7, 7};
    // With no layers, getMaxSize returns false and leaves sz untouched.
    EXPECT_FALSE(p->getMaxSize(&sz));
    EXPECT_EQ(+(sz.x), 7);
    ASSERT_TRUE(p->changePaperSize(nullptr, 50, 50));
    ASSERT_EQ(p->CreateLayer(0, 100, 300, LM_STD, 255, true), 0);
    p->getLayerData(0)->setGroupLevel(2);
    // A layer inserted above a layer at group level 2 takes that level, while one inserted at
    // index 0 gets level 0.
    ASSERT_EQ(p->CreateLayer(1, 200, 50, LM_STD, 255, true), 1);
    EXPECT_EQ(p->getLayerData(1)->groupLevel, 2);
    // This overload takes no size, so the layer gets the paper's 50 by 50.
    ASSERT_EQ(p->CreateLayer(0, LM_MUL, 128, false), 0);
    EXPECT_EQ(p->getLayerData(0)->groupLevel, 0);
    EXPECT_EQ(+(p->getLayerData(0)->imageTC->imageSize.x), 50);
    ASSERT_TRUE(p->getMaxSize(&sz));
    // The maximum is taken per side from different layers: x = 200 from one and y = 300 from
    // another.
    EXPECT_EQ(+(sz.x), 200);
    EXPECT_EQ(+(sz.y), 300);
    EXPECT_EQ(p->getStrokeLayerMode(0), LM_MUL);
    EXPECT_EQ(p->getStrokeLayerMode(5), -1);
    EXPECT_TRUE(p->DeleteLayer(0));
    EXPECT_EQ(p->getLayerCount(), 2);
    EXPECT_FALSE(p->DeleteLayer(9));
}

TEST_F(PaperTest, SetFlowCopiesOnceAndStillTellsTheStroke)
{
    auto p = makePaper(20, 10);
    ASSERT_TRUE(p);
    TFlowImage fl(p.get());
    ASSERT_EQ(p->CreateLayer(1, LM_STD, 255, true), 1);
    p->getLayerData(1)->imageTC->setPixel(3, 3, 0xFF112233u);
    // setFlow returns true only when it copies the layer into the flow.
    EXPECT_TRUE(p->setFlow(&fl, 1, false));
    EXPECT_EQ(fl.image().getColor(3, 3), 0xFF112233u);
    *fl.alpha().seek(3, 3) = 99;
    // The draw layer is set to -5 so the next call can show that setFlow still writes it back to 1
    // even when it does not copy.
    main.stroke.SetDrawLayer(-5);
    p->getLayerData(1)->imageTC->setPixel(3, 3, 0xFF445566u);
    EXPECT_FALSE(p->setFlow(&fl, 1, false));  // already loaded: no copy, alpha kept
    EXPECT_EQ(fl.image().getColor(3, 3), 0xFF112233u);
    EXPECT_EQ(fl.alpha().getColor(3, 3), 99);
    EXPECT_EQ(main.stroke.m_drawLayer, 1);
    // Forcing a refresh copies the layer again and clears the flow's alpha to 0.
    EXPECT_TRUE(p->setFlow(&fl, 1, true));
    EXPECT_EQ(fl.image().getColor(3, 3), 0xFF445566u);
    EXPECT_EQ(fl.alpha().getColor(3, 3), 0);

    // Written back into the layer, and the rectangle form.
    fl.image().seekBGRA(4, 4)->all = 0xFF0000FFu;
    // RefreshFlow writes the flow's image back into the layer.
    p->RefreshFlow(&fl, 1, true);
    EXPECT_EQ(p->getLayerData(1)->imageTC->getColor(4, 4), 0xFF0000FFu);
    const sRect r{.x0 = 0, .y0 = 0, .x1 = 2, .y1 = 2};
    fl.image().seekBGRA(1, 1)->all = 0xFF00FF00u;
    fl.image().seekBGRA(5, 5)->all = 0xFF00FF00u;
    // The rectangle form copies only inside r, so (1, 1) is written and (5, 5) is not.
    p->RefreshFlow(&fl, 1, &r, true);
    EXPECT_EQ(p->getLayerData(1)->imageTC->getColor(1, 1), 0xFF00FF00u);
    EXPECT_NE(p->getLayerData(1)->imageTC->getColor(5, 5), 0xFF00FF00u);
}

TEST_F(PaperTest, ChangeSizeGrowsUnlessShrinkIsAsked)
{
    auto p = makePaper(20, 10);
    ASSERT_TRUE(p);
    TFlowImage fl(p.get());
    // changeSize grows the flow to the paper size, fills it with transparent white 0x00FFFFFF and
    // marks it empty.
    ASSERT_TRUE(fl.changeSize(false));
    EXPECT_EQ(+(fl.image().m_dwWidth), 20);
    EXPECT_EQ(fl.m_imageType, fitEmpty);
    EXPECT_EQ(fl.image().getColor(0, 0), 0x00FFFFFFu);
    EXPECT_FALSE(fl.changeSize(false));  // unchanged
    ASSERT_TRUE(fl.image().Resize(30, 12));
    // A flow larger than the paper (30 by 12) is kept unless shrinking is asked for.
    EXPECT_FALSE(fl.changeSize(false));  // never shrinks
    EXPECT_EQ(+(fl.image().m_dwWidth), 30);
    EXPECT_TRUE(fl.changeSize(true));
    EXPECT_EQ(+(fl.image().m_dwWidth), 20);
    EXPECT_EQ(+(fl.alpha().m_dwHeight), 10);
}

TEST_F(PaperTest, EventLayerActiveLoadsTheLayerAndRefreshesThePalette)
{
    auto p = makePaper(8, 8);
    ASSERT_TRUE(p);
    ASSERT_EQ(p->CreateLayer(1, LM_STD, 255, true), 1);
    p->getLayerData(1)->maskProtected = true;
    const int before = palette.layerViews;
    // Activating a layer loads it into the flow, copies its mask protection into the stroke and
    // refreshes the palette's layer view.
    EXPECT_TRUE(p->EventLayerActive(flow.get(), 1));
    EXPECT_EQ(p->ActiveLayer(), 1);
    EXPECT_EQ(flow->m_layerIdx, 1);
    EXPECT_TRUE(main.stroke.m_bProtectMask);
    EXPECT_GT(palette.layerViews, before);
    // An index past the last layer returns false and keeps the active layer.
    EXPECT_FALSE(p->EventLayerActive(flow.get(), 7));
    EXPECT_EQ(p->ActiveLayer(), 1);
}

}  // namespace
