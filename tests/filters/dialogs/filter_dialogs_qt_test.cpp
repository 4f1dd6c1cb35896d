// The filter dialogs driven by real key and mouse events: each opens with its
// start values, a changed value reaches the record the command applies and
// records (the same pixels as the kernel run with that record), Cancel leaves
// the layer and the last-used values alone, OK keeps them for the next open.
#include "tests/filters/dialogs/filter_dialog_fixture.h"

using namespace filtertest;

TEST_F(FilterDialogs, EachDialogHandsItsRecordToTheCommandAndKeepsItsValues)
{
    const uint32_t fg = 0xFF000000u | 0x00C03020u, bg = 0xFF000000u | 0x00F0E0D0u;
    const SDialogCase cases[] = {
        {"rotate", flt4::execFilterRotate4, Filters4::rotate, 97, 8,
         [](QDialog* d) { typeInto(as<TFormRotate4>(d)->A.edit, "30"); }, {f2i(-30.0f), 0x0100}, -1,
         // The rotation always opens at 0 degrees.
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormRotate4>(d)->A), 0.0f); }},
        {"scale", flt4::execFilterZoom4, Filters4::scale, 96, 16,
         [](QDialog* d) { typeInto(as<TFormScale4>(d)->WS.edit, "50"); }, {20, 15, 0x0100, 0}, -1,
         // Keep ratio is on: half the width also halves the height; opens at 100 %.
         [](QDialog* d) {
             EXPECT_EQ(valueOf(as<TFormScale4>(d)->WS), 100.0f);
             EXPECT_EQ(valueOf(as<TFormScale4>(d)->W), 40.0f);
         }},
        {"polar", flt4::execFilterPolar, Filters4::polar, 98, 8,
         [](QDialog* d) {
             auto* f = as<TFormPolarCoordinates4>(d);
             QTest::mouseClick(f->RadM1, Qt::LeftButton, {}, QPoint(8, 10));
         },
         {1, 0}, -1, [](QDialog* d) { EXPECT_TRUE(as<TFormPolarCoordinates4>(d)->RadM1->isChecked()); }},
        {"wave", flt4::execFilterWave, Filters4::wave, 85, 8,
         [](QDialog* d) { typeInto(as<TFormWave4>(d)->H.edit, "3"); }, {int32_t(0x0A0A0103), 0}, -1,
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormWave4>(d)->H), 3.0f); }},
        {"twirl", flt4::execFilterTwist, Filters4::twirl, 68, 8,
         [](QDialog* d) { typeInto(as<TFormTwirl4>(d)->A.edit, "-90"); }, {int32_t(0x0001FFA6), 0}, -1,
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormTwirl4>(d)->A), -90.0f); }},
        {"mosaic", flt4::execFilterMosaic4, Filters4::mosaic, 26, 8,
         [](QDialog* d) { typeInto(as<TFormMosaic4>(d)->L.edit, "4"); }, {4, 0}, -1,
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormMosaic4>(d)->L), 4.0f); }},
        {"halftone", flt4::execFilterHalftone, Filters4::colorHalftone, 48, 16,
         [](QDialog* d) { typeInto(as<TFormColorHalftone4>(d)->D.edit, "5"); }, {5, 18, 72, 0}, -1,
         [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormColorHalftone4>(d)->D), 5.0f); }},
        {"tiles", flt4::execFilterTile, Filters4::tiles, 73, 16,
         [](QDialog* d) {
             auto* f = as<TFormTiles4>(d);
             QTest::mouseClick(f->RadT, Qt::LeftButton, {}, QPoint(8, 10));
             typeInto(f->W.edit, "16");
         },
         {16 << 16, int32_t(fg), int32_t(bg), int32_t(0xFF000000u)}, -1,
         [](QDialog* d) {
             EXPECT_TRUE(as<TFormTiles4>(d)->RadT->isChecked());
             EXPECT_EQ(valueOf(as<TFormTiles4>(d)->W), 16.0f);
         }},
        {"clouds", flt4::execFilterRock, Filters4::cloudsRocks, 72, 24,
         [](QDialog* d) {
             auto* f = as<TFormClouds4>(d);
             QTest::mouseClick(f->RadR, Qt::LeftButton, {}, QPoint(8, 10));
             typeInto(f->S.edit, "20");
         },
         // Rock: softness 20; the 256 tile is held at the 40 x 30 layer.
         {int32_t(bg), int32_t(fg), 0, 40 | (30 << 16), 100 | (20 << 16), 0}, 2,
         [](QDialog* d) {
             EXPECT_TRUE(as<TFormClouds4>(d)->RadR->isChecked());
             EXPECT_EQ(valueOf(as<TFormClouds4>(d)->S), 20.0f);
         }},
        {"plasma", flt4::execFilterPlasma, Filters4::plasma, 71, 16,
         [](QDialog* d) { typeInto(as<TFormPlasma4>(d)->O.edit, "50"); },
         {0, 256 << 16, 128 << 8, 0}, 0, [](QDialog* d) { EXPECT_EQ(valueOf(as<TFormPlasma4>(d)->O), 50.0f); }},
    };
    for (const SDialogCase& c : cases) checkCase(c);
}

TEST_F(FilterDialogs, TypedValuesOutsideTheRangeAreHeldAsTheValueModelSays)
{
    struct SClamp {
        const char* name;
        Driver type;
        std::function<bool(CFlt4Core&, std::vector<uint8_t>&)> open;
        size_t offset;
        int32_t expected;
        int bytes;
    };
    auto open2 = [](bool (*fn)(sFltObj2&, CFlt4Core&)) {
        return [fn](CFlt4Core& core, std::vector<uint8_t>& out) {
            sFltObj2 rec{};
            const bool ok = fn(rec, core);
            out.assign(reinterpret_cast<uint8_t*>(&rec), reinterpret_cast<uint8_t*>(&rec) + sizeof rec);
            return ok;
        };
    };
    auto open4 = [](bool (*fn)(sFltObj4&, CFlt4Core&)) {
        return [fn](CFlt4Core& core, std::vector<uint8_t>& out) {
            sFltObj4 rec{};
            const bool ok = fn(rec, core);
            out.assign(reinterpret_cast<uint8_t*>(&rec), reinterpret_cast<uint8_t*>(&rec) + sizeof rec);
            return ok;
        };
    };
    const SClamp cases[] = {
        // Leaving the field (OK takes the focus) hands the typed text to the
        // wrapping model: -5000 - 13 * -360 = -320, + 360 = 40.
        {"rotate -5000", [](QDialog* d) { typeInto(as<TFormRotate4>(d)->A.edit, "-5000"); },
         open2(Rotate4::executeDialog), 0, f2i(-40.0f), 4},
        {"mosaic 999", [](QDialog* d) { typeInto(as<TFormMosaic4>(d)->L.edit, "999"); },
         open2(Mosaic4::executeDialog), 0, 255, 4},
        {"halftone diameter 1", [](QDialog* d) { typeInto(as<TFormColorHalftone4>(d)->D.edit, "1"); },
         open4(ColorHalftone4::executeDialog), 0, 3, 4},
        {"halftone angle 200", [](QDialog* d) { typeInto(as<TFormColorHalftone4>(d)->G.edit, "200"); },
         open4(ColorHalftone4::executeDialog), 8, -160, 4},
        {"wave count 77", [](QDialog* d) { typeInto(as<TFormWave4>(d)->V.edit, "77"); }, open2(Wave4::executeDialog),
         1, 50, 1},
        {"tiles width 4", [](QDialog* d) { typeInto(as<TFormTiles4>(d)->W.edit, "4"); }, open4(Tiles4::executeDialog),
         2, 8, 2},
        {"scale width beyond 1600 %", [](QDialog* d) { typeInto(as<TFormScale4>(d)->W.edit, "9999"); },
         open4(Scale4::executeDialog), 0, 640, 4},
    };
    const Grid in = pattern(40, 30, true);
    auto r = rig(40, 30, in);
    for (const SClamp& c : cases) {
        SCOPED_TRACE(c.name);
        driveWith(thenOK(c.type));
        CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::mosaic, true);
        std::vector<uint8_t> rec;
        ASSERT_TRUE(c.open(core, rec));
        int32_t v = 0;
        std::memcpy(&v, rec.data() + c.offset, size_t(c.bytes));
        if (c.bytes == 2) v = int16_t(v);
        EXPECT_EQ(v, c.expected);
        EXPECT_EQ(layerOf(r), in) << "OK hands the record back and applies nothing itself";
    }
}

TEST_F(FilterDialogs, PreviewsFollowTheSettleTimerThePreviewBoxAndThePane)
{
    const Grid in = pattern(40, 30, true);
    auto r = rig(40, 30, in);
    auto k = rig(40, 30, in);
    const sFltObj2 four{{.all = 4}, {.all = 0}};
    ASSERT_TRUE(run(k, Filters4::mosaic, &four, 8));
    const Grid mosaic4 = layerOf(k);

    driveWith(thenCancel([&](QDialog* d) {
        auto* f = as<TFormMosaic4>(d);
        // Opening with the box checked previews the last-used size (16) at once.
        const Grid atOpen = layerOf(r);
        EXPECT_NE(atOpen, in);
        // A typed value waits until the controls have been still for 700 ms.
        typeInto(f->L.edit, "4");
        EXPECT_TRUE(f->TimerUpdate->isActive());
        EXPECT_TRUE(f->recordsDiffer());
        now += 699;
        f->TimerUpdateTimer();
        EXPECT_EQ(layerOf(r), atOpen);
        now += 1;
        f->TimerUpdateTimer();
        EXPECT_FALSE(f->TimerUpdate->isActive());
        EXPECT_FALSE(f->recordsDiffer());
        EXPECT_EQ(layerOf(r), mosaic4);
        // The pane shows the filtered piece (the whole small layer at 100 %).
        EXPECT_EQ(f->Preview->Num1.Value(), 100.0f);
        ASSERT_EQ(f->Preview->GetSrcWidth(), 40);
        for (int32_t y = 0; y < 30; y += 7)
            for (int32_t x = 0; x < 40; x += 9) EXPECT_EQ(f->Preview->FSrcTC.getColor(x, y), mosaic4[size_t(y * 40 + x)]);
        // Unchecking the box takes the preview back at once; checking it previews again.
        QTest::mouseClick(f->CheckBoxPreview, Qt::LeftButton, {}, QPoint(6, 10));
        EXPECT_EQ(layerOf(r), in);
        QTest::mouseClick(f->CheckBoxPreview, Qt::LeftButton, {}, QPoint(6, 10));
        EXPECT_EQ(layerOf(r), mosaic4);
    }));
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::mosaic, true);
    sFltObj2 rec{};
    EXPECT_FALSE(Mosaic4::executeDialog(rec, core));
    EXPECT_EQ(layerOf(r), in);
    EXPECT_EQ(Mosaic4::last().size, 16) << "Cancel keeps the last-used values";

    // With the box off nothing reaches the canvas, but the pane still filters;
    // a change answered at once (the polar mode) stops a pending timer.
    PolarCoordinates4::last().preview = false;
    driveWith(thenCancel([&](QDialog* d) {
        auto* f = as<TFormPolarCoordinates4>(d);
        EXPECT_EQ(layerOf(r), in);
        f->TimerUpdate->start();
        QTest::mouseClick(f->RadM1, Qt::LeftButton, {}, QPoint(8, 10));
        EXPECT_FALSE(f->TimerUpdate->isActive());
        EXPECT_FALSE(f->recordsDiffer());
        EXPECT_EQ(layerOf(r), in);
        EXPECT_NE(f->Preview->FSrcTC.getColor(20, 0), in[20]);
    }));
    CFlt4Core polar(r.paper.get(), r.flow.get(), 0, Filters4::polar, true);
    EXPECT_FALSE(PolarCoordinates4::executeDialog(rec, polar));
    EXPECT_EQ(layerOf(r), in);
}

TEST_F(FilterDialogs, FloorOpensAsDesignedKeepsOnePlaneAndRecordsWhatTheRepeatDrawsAgain)
{
    const Grid in = pattern(40, 30, true);
    auto r = rig(40, 30, in);
    Floor4::last().x = 20;  // the dialog opens with its designed values all the same
    const QString png = QDir::temp().filePath("lorvane_floor_texture.png");
    QImage tex(5, 3, QImage::Format_ARGB32);
    tex.fill(QColor(10, 200, 30));
    ASSERT_TRUE(tex.save(png));
    const auto chooser = TFormFloor4::ChooseImage;
    TFormFloor4::ChooseImage = [png](QWidget*, std::string& path) {
        path = png.toStdString();
        return true;
    };

    const uint32_t from = r.paper->eventMngr->curLength;
    driveWith(thenOK([](QDialog* d) {
        auto* f = as<TFormFloor4>(d);
        EXPECT_EQ(valueOf(f->X), 0.0f);
        EXPECT_EQ(valueOf(f->S), 100.0f);
        // Either plane keeps the other drawn.
        QTest::mouseClick(f->ChkR, Qt::LeftButton, {}, QPoint(6, 10));
        EXPECT_FALSE(f->ChkF->isEnabled());
        QTest::mouseClick(f->ChkR, Qt::LeftButton, {}, QPoint(6, 10));
        EXPECT_TRUE(f->ChkF->isEnabled());
        // Transparent fog takes the colour cell out.
        QTest::mouseClick(f->RadT, Qt::LeftButton, {}, QPoint(6, 10));
        EXPECT_FALSE(f->FCell->isEnabled());
        // A browsed ceiling image travels as an image; release gives the layer back.
        QTest::mouseClick(f->Btn1, Qt::LeftButton);
        EXPECT_TRUE(f->Btn2->isEnabled());
        EXPECT_EQ(int(f->FCurParam.sfloor.texTypeFlag), 1);
        EXPECT_EQ(int(f->FCurParam.sfloor.tex0w), 5);
        QTest::mouseClick(f->Btn2, Qt::LeftButton);
        EXPECT_FALSE(f->Btn2->isEnabled());
        EXPECT_EQ(int(f->FCurParam.sfloor.texTypeFlag), 0);
        EXPECT_EQ(int(f->FCurParam.sfloor.tex0w), 40);
        // The floor keeps a browsed image: the repeat must draw it again.
        QTest::mouseClick(f->Btn3, Qt::LeftButton);
        EXPECT_EQ(int(f->FCurParam.sfloor.texTypeFlag), 2);
        typeInto(f->Z.edit, "-20");
        typeInto(f->P.edit, "10");
        shoot(d, "floor");
    }));
    ASSERT_TRUE(flt4::execFilterFloor(*r.paper, r.flow.get(), 0, false));
    auto cmds = commandsFrom(*r.paper->eventMngr, from);
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.back().code, 99);
    EXPECT_EQ(int(Floor4::last().z), -20);
    EXPECT_TRUE(Floor4::last().clearFog);
    EXPECT_FALSE(Floor4::last().ceilingImage);
    EXPECT_TRUE(Floor4::last().floorImage);
    EXPECT_EQ(int(Floor4::last().srcW[1]), 5);

    // The repeat path builds the same record from the kept values: same pixels.
    auto k = rig(40, 30, in);
    CFlt4Core core(k.paper.get(), k.flow.get(), 0, Filters4::floor, false);
    TMTC t0, t1;
    SFltFloor rec;
    ASSERT_TRUE(Floor4::loadLastParams(rec, core, t0, t1));
    ASSERT_TRUE(core.Filter(&rec, kFltFloorLen, nullptr));
    EXPECT_EQ(layerOf(r), layerOf(k));
    EXPECT_NE(layerOf(r), in);
    TFormFloor4::ChooseImage = chooser;
    QFile::remove(png);
}

TEST_F(FilterDialogs, ScaleLimitsFollowTheSelectionAndKeepTheRatio)
{
    auto r = rig(1000, 4000, uniform(1000, 4000, 0));
    Scale4::last().preview = false;  // the dialog alone: no canvas preview of 4 million pixels
    driveWith(thenCancel([](QDialog* d) {
        auto* f = as<TFormScale4>(d);
        EXPECT_EQ(f->WS.num.ValueMax(), 1000.0f);
        EXPECT_EQ(f->HS.num.ValueMax(), 250.0f);
        EXPECT_EQ(f->W.num.ValueMax(), 10000.0f);
        typeInto(f->W.edit, "5000");
        EXPECT_EQ(valueOf(f->W), 2500.0f);
        EXPECT_EQ(valueOf(f->WS), 250.0f);
        EXPECT_EQ(valueOf(f->HS), 250.0f);
        EXPECT_EQ(valueOf(f->H), 10000.0f);
        // Reset: keep ratio on, no mirrors, the selection's own size.
        QTest::mouseClick(f->ChkH, Qt::LeftButton, {}, QPoint(6, 10));
        QTest::mouseClick(f->ButtonR, Qt::LeftButton);
        EXPECT_FALSE(f->ChkH->isChecked());
        EXPECT_EQ(int(f->FCurParam.data0.all), 1000);
        EXPECT_EQ(int(f->FCurParam.data1.all), 4000);
    }));
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::scale, true);
    sFltObj4 rec{};
    EXPECT_FALSE(Scale4::executeDialog(rec, core));
}

TEST_F(FilterDialogs, ThePaneZoomsFromTheWholeLayerTo1600AndPansWithinTheLayer)
{
    auto r = rig(400, 300, pattern(400, 300, true));
    Mosaic4::last().preview = false;
    driveWith(thenCancel([](QDialog* d) {
        TPreviewFilter* p = as<TFormMosaic4>(d)->Preview;
        // 206 pixels show the 400-pixel width at 51.5 %; the slider's middle stays 100 %.
        EXPECT_FLOAT_EQ(p->Num1.ValueMin(), 51.5f);
        EXPECT_EQ(p->Num1.Value(), 100.0f);
        EXPECT_TRUE(p->Track1->CenterLine());
        float mid = 0.5f;
        p->Track1OutFilter(mid);
        p->Num1.SetPosition(mid);
        EXPECT_NEAR(p->Num1.Value(), 100.0f, 0.01f);
        // The piece is centred on the filter rectangle and stops at the layer's edges.
        EXPECT_EQ(p->FSrcPos.x, (400 - 206) / 2);
        EXPECT_EQ(p->FSrcPos.y, (300 - 206) / 2);
        QWidget* box = p->childAt(QPoint(100, 100));  // the paint box
        ASSERT_TRUE(box);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseMove(box, QPoint(200, 200));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(200, 200));
        EXPECT_EQ(p->FSrcPos.x, 0);
        EXPECT_EQ(p->FSrcPos.y, 0);
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(200, 200));
        QTest::mouseMove(box, QPoint(2, 2));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(p->FSrcPos.x, 400 - 206);
        EXPECT_EQ(p->FSrcPos.y, 300 - 206);
        // The slider's left end shows the whole layer.
        QTest::mouseClick(p->Track1, Qt::LeftButton, {}, QPoint(0, 6));
        EXPECT_FLOAT_EQ(p->Num1.Value(), 51.5f);
        EXPECT_EQ(p->GetSrcWidth(), 400);
        EXPECT_EQ(p->FSrcPos.x, 0);
    }));
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::mosaic, true);
    sFltObj2 rec{};
    EXPECT_FALSE(Mosaic4::executeDialog(rec, core));
}

TEST_F(FilterDialogs, LightingKindsDefaultsAndDragsMakeTheRecordTheCommandAppliesAndRepeats)
{
    const Grid in = pattern(40, 30, true);
    auto r = rig(40, 30, in);
    const uint32_t from = r.paper->eventMngr->curLength;
    auto pickKind = [](TFormLighting4* f, int downs) {
        f->CmbK->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < downs; ++i) QTest::keyClick(f->CmbK, Qt::Key_Down);
    };
    auto drag = [](QWidget* w, QPoint a, QPoint b) {
        QTest::mousePress(w, Qt::LeftButton, {}, a);
        QTest::mouseMove(w, b);
        QTest::mouseRelease(w, Qt::LeftButton, {}, b);
    };

    driveWith(thenCancel([&](QDialog* d) {
        auto* f = as<TFormLighting4>(d);
        // Always opens with the point light's row; its angles are off.
        EXPECT_EQ(f->CmbK->currentIndex(), 0);
        EXPECT_EQ(valueOf(f->I), 300.0f);
        EXPECT_EQ(valueOf(f->R), 100.0f);
        EXPECT_EQ(valueOf(f->D), 50.0f);
        EXPECT_FALSE(f->H.edit->isEnabled());
        const Grid atOpen = layerOf(r);
        EXPECT_NE(atOpen, in) << "lightness 0 darkens what the light does not reach";
        // Spot: the warm/spot row, the angles on, the canvas preview at once.
        pickKind(f, 2);
        EXPECT_EQ(f->CmbK->currentIndex(), 2);
        EXPECT_EQ(valueOf(f->I), 180.0f);
        EXPECT_EQ(valueOf(f->R), 200.0f);
        EXPECT_EQ(valueOf(f->H), 120.0f);
        EXPECT_EQ(valueOf(f->P), 30.0f);
        EXPECT_EQ(valueOf(f->F), 10.0f);
        EXPECT_TRUE(f->H.edit->isEnabled());
        EXPECT_FALSE(f->TimerUpdate->isActive());
        EXPECT_NE(layerOf(r), atOpen);
        shoot(d, "lighting_spot");
        // A spread of 1 is held at the cone's least, 3.
        typeInto(f->F.edit, "1");
        f->P.edit->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(valueOf(f->F), 3.0f);
        // The light dragged far beyond the thumbnail (160 x 120 for 40 x 30):
        // the glyph stops one thumbnail from the centre, X at the paper's width.
        TLightPreview* v = f->FPreview;
        ASSERT_EQ(v->FPos, QPoint(104, 104));
        drag(v, v->FPos, QPoint(900, 104));
        EXPECT_EQ(v->FPos.x(), 104 + 160);
        EXPECT_EQ(v->FRelX, 1.5f);
        EXPECT_EQ(valueOf(f->X), 40.0f);
        // Defaults: the point light's row with the point light chosen, never
        // a spot with spread 0.
        QTest::mouseClick(f->ButtonD, Qt::LeftButton);
        EXPECT_EQ(f->CmbK->currentIndex(), 0);
        EXPECT_EQ(f->FCurData.kind, 0);
        EXPECT_EQ(valueOf(f->F), 0.0f);
        EXPECT_FALSE(f->F.edit->isEnabled());
    }));
    EXPECT_FALSE(flt4::execFilterLighting(*r.paper, r.flow.get(), 0, false));
    EXPECT_EQ(layerOf(r), in);
    EXPECT_TRUE(commandsFrom(*r.paper->eventMngr, from).empty());
    EXPECT_FALSE(flt4::canRepeatFilter());

    driveWith(thenOK([&](QDialog* d) {
        auto* f = as<TFormLighting4>(d);
        pickKind(f, 1);
        TLightPreview* v = f->FPreview;
        const QPoint c = v->FPos;
        // The tilt handle pulled 24 pixels or more from the light: tilt 90;
        // pulled onto the light's centre: tilt 0.
        drag(v, c + QPoint(10, 0), c + QPoint(30, 0));
        EXPECT_EQ(valueOf(f->P), 90.0f);
        EXPECT_EQ(valueOf(f->H), 0.0f);
        drag(v, c + QPoint(0, -12), c);
        EXPECT_NEAR(valueOf(f->P), 0.0f, 1e-4);
        // The side view: the light lifted to the top of its line, then its
        // tilt handle turned level.
        TLightControl* s = f->FLight;
        const QPoint light = s->FDistancePos.toPoint();
        EXPECT_EQ(light, QPoint(44, 148));
        drag(s, light, QPoint(44, s->FInnerTop));
        EXPECT_EQ(valueOf(f->D), 300.0f);
        drag(s, QPoint(44 + 24, s->FInnerTop), QPoint(80, s->FInnerTop));
        EXPECT_EQ(valueOf(f->P), 90.0f);
        typeInto(f->P.edit, "45");
        drag(s, s->FPitchPos.toPoint(), QPoint(4, s->FInnerTop - 20));
        EXPECT_EQ(valueOf(f->P), 90.0f) << "past straight up on the left the tilt stays at its upper end";
        typeInto(f->P.edit, "45");
        typeInto(f->H.edit, "-30");
        // The light a quarter thumbnail right of and below the centre.
        drag(v, v->FPos, c + QPoint(40, 30));
        EXPECT_EQ(valueOf(f->X), 10.0f);
        EXPECT_EQ(valueOf(f->Y), 7.5f);
        shoot(d, "lighting");
    }));
    ASSERT_TRUE(flt4::execFilterLighting(*r.paper, r.flow.get(), 0, false));
    const auto cmds = commandsFrom(*r.paper->eventMngr, from);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].group, 38);
    EXPECT_EQ(cmds[0].code, 74);
    ASSERT_EQ(cmds[0].payload.size(), sizeof(SEvFilterComplex) + sizeof(SFltLight));
    SEvFilterComplex head;
    SFltLight light;
    std::memcpy(&head, cmds[0].payload.data(), sizeof head);
    std::memcpy(&light, cmds[0].payload.data() + sizeof head, sizeof light);
    const double rad = 3.14159265358979323846 / 180.0;
    EXPECT_EQ(uint32_t(head.data0.all), 0xFFFFFEC7u);
    EXPECT_EQ(int32_t(head.data1.all), 0);
    EXPECT_EQ(light.kind, 1);
    EXPECT_EQ(light.power, 180);
    EXPECT_EQ(light.range, 200);
    EXPECT_EQ(uint32_t(light.color.all), 0xFFFCF9E9u);
    EXPECT_EQ(light.posx, 0.75f);
    EXPECT_EQ(light.posy, 0.75f);
    EXPECT_EQ(light.posz, 300);
    EXPECT_EQ(light.phi, float(45 * rad));
    EXPECT_EQ(light.theta, float(30 * rad));
    EXPECT_EQ(light.wide, 10);
    // The same pixels as the kernel given that record.
    auto k = rig(40, 30, in);
    sFltObjComplex rec;
    fltObj::initFltObjComplex(rec, 1, sizeof light);
    rec.resv0 = rec.resv1 = 0;
    rec.data0 = head.data0;
    rec.data1 = head.data1;
    rec.data = reinterpret_cast<const uint8_t*>(&light);
    ASSERT_TRUE(run(k, Filters4::lighting, &rec, kFltObjComplexLen));
    EXPECT_EQ(layerOf(r), layerOf(k));
    // Kept for the repeat (heading negated), which draws the same again.
    const fltLast::SLighting4& l = fltLast::last().lighting;
    EXPECT_EQ(l.kind, 1);
    EXPECT_EQ(l.heading, 30);
    EXPECT_EQ(l.tilt, 45);
    EXPECT_EQ(l.spread, 10);
    auto rep = rig(40, 30, in);
    ASSERT_TRUE(flt4::repeatFilter(*rep.paper, rep.flow.get(), 0, true));
    EXPECT_EQ(layerOf(rep), layerOf(r));

    // OK with a point light keeps heading, tilt and spread 0.
    driveWith(thenOK([&](QDialog* d) {
        auto* f = as<TFormLighting4>(d);
        pickKind(f, 2);
        QTest::mouseClick(f->ButtonD, Qt::LeftButton);
    }));
    ASSERT_TRUE(flt4::execFilterLighting(*r.paper, r.flow.get(), 0, false));
    EXPECT_EQ(l.kind, 0);
    EXPECT_EQ(l.heading, 0);
    EXPECT_EQ(l.tilt, 0);
    EXPECT_EQ(l.spread, 0);
}

TEST_F(FilterDialogs, LightingTopViewLightsItsThumbnailAsTheKernelLightsTheLayer)
{
    // A uniform layer: the 160 x 120 thumbnail's centre lies where the
    // layer's does relative to the light, so both get the same colour.
    const Grid in = uniform(40, 30, 0xFF806040u);
    auto r = rig(40, 30, in);
    fltLast::last().lighting.preview = false;
    driveWith(thenCancel([&](QDialog* d) {
        auto* f = as<TFormLighting4>(d);
        const QImage& work = f->FPreview->FWork;
        ASSERT_EQ(work.size(), QSize(160, 120));
        auto k = rig(40, 30, in);
        ASSERT_TRUE(run(k, Filters4::lighting, &f->FCurParam, kFltObjComplexLen));
        for (QPoint at : {QPoint(80, 60), QPoint(100, 60), QPoint(80, 28)}) {
            SCOPED_TRACE(at.x() * 1000 + at.y());
            const uint32_t want = layerOf(k)[size_t((at.y() / 4) * 40 + at.x() / 4)];
            const QRgb got = work.pixel(at);
            EXPECT_NEAR(qRed(got), int((want >> 16) & 0xFF), 1);
            EXPECT_NEAR(qGreen(got), int((want >> 8) & 0xFF), 1);
            EXPECT_NEAR(qBlue(got), int(want & 0xFF), 1);
        }
        EXPECT_NE(work.pixel(80, 60), work.pixel(0, 0)) << "lit in the middle, dark at the corner";
        EXPECT_EQ(layerOf(r), in) << "the preview box is off";
    }));
    CFlt4Core core(r.paper.get(), r.flow.get(), 0, Filters4::lighting, true);
    sFltObjComplex rec{};
    SFltLight light{};
    EXPECT_FALSE(Lighting4::executeDialog(rec, light, core));
}
