// The document the editor's window shows: opening, the scale beside it, the
// warnings before a save that changes the class's marks, the refusal of a
// structural change while sheets are handed in, and the commands. No
// QApplication: the window's rules run here alone.
#include "editor_document.h"
#include "grading_scale.h"
#include "sample_class.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace talora;
using namespace talora::editor;
using namespace talora::testing;

namespace {

// Two questions, the first with all eight proposals filled, the eighth
// correct; a handed-in sheet that ticks the eighth and the second's first.
struct SmallClass {
    // Each fixture has a folder of its own, so what one pass of a loop saves is not there for the
    // next.
    TempFolder folder;
    std::string qcm;

    // A null scaleLine leaves the folder without Q.BAR, while an empty string writes an empty
    // Q.BAR. The editor tells these two cases apart, and so must the tests.
    explicit SmallClass(bool withSheet = true, const char* scaleLine = "1&-0.5~-1#-0.5\r\n") {
        samples::Question first{"Huit ?", {}};
        for (int k = 1; k <= 8; ++k) {
            // The only key is on the last slot, so code that stopped one proposal short would miss
            // it.
            first.proposals.push_back({"p" + std::to_string(k), k == 8});
        }
        const samples::Question second{"Deux ?", {{"oui", true}, {"non"}}};
        qcm = folder.write("Q.QCM", samples::questionnaireFile({first, second}));
        if (scaleLine) {
            folder.write("Q.BAR", std::string(scaleLine));
        }
        if (withSheet) {
            // Both ticks are right and no help is counted, so with the default line the mark is 2
            // x 1 = 2.00, the "before" figure that several tests expect.
            folder.write("A.REP",
                         samples::answerFile(
                             {.pupil = "Anna",
                              .questionnaire = "Q.QCM",
                              .answers = std::string{samples::ticks({8}), samples::ticks({1})}}));
        }
    }
};

// The expected coefficients are rounded to Real48 as well, because the scales are compared for
// equality.
Real48 r48(long double v) {
    return Real48::nearest(v);
}

} // namespace

TEST(SameKeys, EveryProposalsKeyCountsTextsDoNot) {
    EditedQuestionnaire base;
    base.questions.resize(2);
    for (std::size_t slot = 0; slot < ProposalCount; ++slot) {
        SCOPED_TRACE(slot);
        EditedQuestionnaire other = base;
        other.questions[1].proposals[slot].correct = true;
        // Compared in both directions: a key that was added and a key that was removed must both
        // count as a difference.
        EXPECT_FALSE(sameKeys(base, other));
        EXPECT_FALSE(sameKeys(other, base));
    }
    EditedQuestionnaire texts = base;
    texts.questions[0].text = "autre";
    texts.questions[1].proposals[7].text = "huit";
    EXPECT_TRUE(sameKeys(base, texts));
    EditedQuestionnaire longer = base;
    // The added question has no key at all, yet the number of questions alone makes the two
    // differ.
    longer.questions.resize(3);
    EXPECT_FALSE(sameKeys(base, longer));
}

// A key changed on any of the eight proposals changes the sheet's mark: the
// save warns, and says the mark before and after.
TEST(EditorDocument, AKeyChangedOnAnyProposalWarnsBeforeTheSave) {
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        SmallClass fixture;
        EditorDocument doc;
        ASSERT_TRUE(doc.open(fixture.qcm).questionnaire);
        // Sheets are in the folder, but nothing has changed yet: the warning needs both a
        // handed-in sheet and a change that bears on marks.
        EXPECT_TRUE(doc.sheetsToWarnOf(fixture.qcm).empty());
        // The key is reversed. On the first seven slots this adds a right answer that Anna did not
        // tick, so 2.00 becomes 2 - 0.5 = 1.50; on the eighth it takes away the one she did tick.
        doc.setCorrect(0, slot, !doc.questionnaire().questions[0].proposals[slot].correct);
        EXPECT_TRUE(doc.isModified());
        EXPECT_EQ(doc.sheetsToWarnOf(fixture.qcm), std::vector<std::string>{"A.REP"});
        const auto lines = doc.marksBeforeAndAfter(fixture.qcm);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Note du barème de chaque feuille, avant → après :");
        // rfind with position 0 can match at the start alone, so this is a test of the prefix. The
        // mark after the arrow is left open, as it depends on the slot.
        EXPECT_EQ(lines[1].rfind("Anna (A.REP) : 2.00 → ", 0), 0u) << lines[1];
        EXPECT_EQ(lines[1].find("inchangée"), std::string::npos) << lines[1];
    }
}

TEST(EditorDocument, WhatCannotChangeAMarkSavesWithoutAWarning) {
    SmallClass fixture;
    EditorDocument doc;
    ASSERT_TRUE(doc.open(fixture.qcm).questionnaire);
    doc.setQuestionText(0, "Huit, vraiment ?");
    // The escape ends at the t, which is no hexadecimal digit, so this is the one Windows-1252
    // byte EA followed by "tre".
    doc.setProposalText(1, 1, "peut-\xEAtre");
    EXPECT_TRUE(doc.sheetsToWarnOf(fixture.qcm).empty());
    // Saved elsewhere, where the sheets of the folder are those of the new
    // file: the one beside it warns.
    TempFolder other;
    EXPECT_TRUE(doc.sheetsToWarnOf(other.prefix() + "Q.QCM").empty());
    // Coefficients are accepted as typed, with a decimal comma or with spaces around them. The
    // file below holds them in one form, with a point and no spaces.
    doc.setCoefficients({QStringLiteral("1"), QStringLiteral("-0,5"), QStringLiteral("-1"),
                         QStringLiteral(" -0.25 ")});
    // Only the help coefficient differs, and Anna asked for no help, so her mark would stay at
    // 2.00. The sheet is named all the same: a changed scale is enough, without working out each
    // mark.
    EXPECT_EQ(doc.sheetsToWarnOf(fixture.qcm), std::vector<std::string>{"A.REP"});
    const auto saved = doc.saveAs(fixture.qcm);
    ASSERT_TRUE(saved.saved) << saved.error;
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(readText(fixture.folder.path() / "Q.BAR"), "1&-0.5~-1#-0.25\r\n");
    // After the save the new keys and scale are what the disk holds, so the comparison starts
    // again from them and the same sheet is no longer warned of.
    EXPECT_TRUE(doc.sheetsToWarnOf(fixture.qcm).empty());
    EXPECT_EQ(doc.questionnaire().questions[1].proposals[1].text, "peut-\xEAtre");
}

// The scale beside the questionnaire is the one the reviewer marks with;
// a line with any bad field is not taken as the file's: the save warns of
// the sheets and writes the line again whole.
TEST(EditorDocument, ScaleBesideWithABadFieldIsWrittenAgainAtTheSave) {
    // The default scale supplies the coefficient wherever a field of the line cannot be read.
    const GradingScale d;
    struct Case {
        const char* line; // nullptr: no file
        bool onDisk;      // taken as the file's own, nothing to write again
        GradingScale taken;
        const char* note;
    };
    // Each field is spoilt in turn. The default takes the place of that field alone and the three
    // others are kept; a missing last field counts as a bad one, with its # or without.
    const Case cases[] = {
        {"2&-0.5~-1#-0.25\r\n", true, {r48(2), r48(-0.5L), r48(-1), r48(-0.25L)}, "Fichier Q.BAR"},
        {"x&-0.5~-1#-0.25\r\n",
         false,
         {d.coefGood, r48(-0.5L), r48(-1), r48(-0.25L)},
         "incorrecte"},
        {"2&x~-1#-0.25\r\n", false, {r48(2), d.coefForgotten, r48(-1), r48(-0.25L)}, "incorrecte"},
        {"2&-0.5~x#-0.25\r\n", false, {r48(2), r48(-0.5L), d.coefBad, r48(-0.25L)}, "incorrecte"},
        {"2&-0.5~-1#moins\r\n", false, {r48(2), r48(-0.5L), r48(-1), d.coefHelp}, "incorrecte"},
        {"2&-0.5~-1#\r\n", false, {r48(2), r48(-0.5L), r48(-1), d.coefHelp}, "incorrecte"},
        {"2&-0.5~-1\r\n", false, {r48(2), r48(-0.5L), r48(-1), d.coefHelp}, "incorrecte"},
        {"", false, d, "incorrecte"},
        {nullptr, false, d, "Pas de fichier Q.BAR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(none)");
        SmallClass fixture(true, c.line);
        EditorDocument doc;
        ASSERT_TRUE(doc.open(fixture.qcm).questionnaire);
        EXPECT_EQ(doc.scale(), c.taken);
        EXPECT_TRUE(doc.scaleValid());
        EXPECT_NE(doc.scaleNote().find(c.note), std::string::npos) << doc.scaleNote();
        // Two separate states: the user has edited nothing, so the document is not modified, yet
        // the scale in use is not the one on disk, so the marks count as changed.
        EXPECT_FALSE(doc.isModified());
        EXPECT_EQ(doc.marksChangedSinceDisk(), !c.onDisk);
        EXPECT_EQ(doc.sheetsToWarnOf(fixture.qcm).empty(), c.onDisk);
        ASSERT_TRUE(doc.saveAs(fixture.qcm).saved);
        const std::string bar = readText(fixture.folder.path() / "Q.BAR");
        // A sound line comes back byte for byte. Otherwise the scale in use is written out, and
        // gradingScaleLine gives it without the line end, so that is added here.
        EXPECT_EQ(bar, c.onDisk ? std::string(c.line) : gradingScaleLine(c.taken) + "\r\n");
        EXPECT_FALSE(doc.marksChangedSinceDisk());
    }
}

// Inserting, deleting or moving renumbers what handed-in sheets refer to:
// refused while they exist, allowed on a copy without sheets.
TEST(EditorDocument, StructuralCommandsAreRefusedWhileSheetsAreHandedIn) {
    // Each command where it can be done: on the first question, on the
    // second question's first proposal (its last slot empty).
    const auto possible = [](EditCommand c) {
        // The tests act on the first item, which cannot go up. MoveUp is tried as MoveDown, so a
        // refusal can come from the sheets alone and not from the position.
        return c == EditCommand::MoveUp ? EditCommand::MoveDown : c;
    };
    for (bool withSheet : {true, false}) {
        for (const EditCommand command : EditCommands) {
            for (bool onProposal : {false, true}) {
                // One number names the pass: the command, plus 10 when there is a sheet, plus 100
                // for a proposal.
                SCOPED_TRACE(static_cast<int>(command) + (withSheet ? 10 : 0) +
                             (onProposal ? 100 : 0));
                SmallClass fixture(withSheet);
                EditorDocument doc;
                ASSERT_TRUE(doc.open(fixture.qcm).questionnaire);
                // A copy taken before the command. A refused command must leave the content equal
                // to it, and a done one must not.
                const EditedQuestionnaire before = doc.questionnaire();
                EXPECT_EQ(doc.sheetsForbiddingStructure().empty(), !withSheet);
                // The second question has two proposals filled and six empty, so there is room to
                // insert one. The first is full and would refuse for a reason of its own.
                const CommandResult r = onProposal ? doc.proposalCommand(possible(command), 1, 0)
                                                   : doc.questionCommand(possible(command), 0);
                EXPECT_EQ(r.done, !withSheet);
                EXPECT_EQ(doc.questionnaire().sameContent(before), withSheet);
                EXPECT_EQ(doc.isModified(), !withSheet);
                EXPECT_EQ(r.refusal.empty(), !withSheet);
            }
        }
    }
    SmallClass fixture;
    EditorDocument doc;
    ASSERT_TRUE(doc.open(fixture.qcm).questionnaire);
    // The argument is the number of sheets, and the verb and the noun agree with it: hence one
    // case for 1 and one for 3.
    EXPECT_NE(doc.structureQuestion(1).find("Un fichier de réponses de Q.QCM se trouve dans"),
              std::string::npos);
    EXPECT_NE(doc.structureQuestion(3).find("3 fichiers de réponses de Q.QCM se trouvent dans"),
              std::string::npos);
}

TEST(EditorDocument, CommandsAtTheirLimitsChangeNothing) {
    struct Case {
        EditCommand command;
        bool onProposal;
        int at;
        bool done;
        // The item to select afterwards: the new one for a question added or duplicated, the new
        // place for a move, the same place when nothing was done, and -1 once the last question is
        // deleted.
        int next;
        // Whether a reason is given. A move past either end does nothing and says nothing;
        // duplicating the last proposal, which has no slot after it, is refused with a text.
        bool told;
    };
    // A new document of one question: text-free proposals, slot 7 empty.
    const Case cases[] = {
        {EditCommand::Add, false, 0, true, 1, false},
        {EditCommand::MoveUp, false, 0, false, 0, false},
        {EditCommand::MoveDown, false, 0, false, 0, false},
        {EditCommand::Duplicate, false, 0, true, 1, false},
        {EditCommand::Delete, false, 0, true, -1, false},
        {EditCommand::MoveUp, true, 0, false, 0, false},
        {EditCommand::MoveDown, true, 7, false, 7, false},
        {EditCommand::MoveDown, true, 2, true, 3, false},
        {EditCommand::Duplicate, true, 7, false, 7, true},
        {EditCommand::Add, true, 3, true, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.command) * 100 + c.at + (c.onProposal ? 10 : 0));
        EditorDocument doc;
        const CommandResult r = c.onProposal ? doc.proposalCommand(c.command, 0, c.at)
                                             : doc.questionCommand(c.command, c.at);
        EXPECT_EQ(r.done, c.done);
        EXPECT_EQ(r.next, c.next);
        EXPECT_EQ(!r.refusal.empty(), c.told) << r.refusal;
        EXPECT_EQ(doc.isModified(), c.done);
    }
    // Twenty questions at most; eight proposals, the last one empty to insert.
    EditorDocument full;
    // A new document already has one question, so the count starts at 1 and nineteen additions
    // make twenty.
    for (int i = 1; i < 20; ++i) {
        ASSERT_TRUE(full.questionCommand(EditCommand::Add, 0).done);
    }
    for (const EditCommand command : {EditCommand::Add, EditCommand::Duplicate}) {
        const CommandResult r = full.questionCommand(command, 3);
        EXPECT_FALSE(r.done);
        EXPECT_NE(r.refusal.find("20 questions au plus"), std::string::npos);
    }
    EXPECT_EQ(full.questionCount(), 20);
    // The seven other slots are empty, but inserting shifts the proposals down and would push the
    // eighth one out. The filled last slot alone is enough for a refusal.
    full.setProposalText(0, 7, "huit");
    const CommandResult r = full.proposalCommand(EditCommand::Add, 0, 0);
    EXPECT_FALSE(r.done);
    EXPECT_NE(r.refusal.find("8 propositions"), std::string::npos);
}

TEST(EditorDocument, SaveRefusedWithABadCoefficientOrNoQuestion) {
    TempFolder folder;
    const std::string path = folder.prefix() + "NEUF.QCM";
    EditorDocument doc;
    // One result for each field, in the order of the scale. An empty field is bad too, not read as
    // zero.
    const auto good = doc.setCoefficients(
        {QStringLiteral("1"), QStringLiteral("-0,5x"), QStringLiteral("-1"), QString()});
    EXPECT_EQ(good, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_FALSE(doc.scaleValid());
    EXPECT_EQ(doc.scale(), GradingScale{}); // the last good scale stays
    auto saved = doc.saveAs(path);
    EXPECT_FALSE(saved.saved);
    EXPECT_NE(saved.error.find("coefficient"), std::string::npos);
    // A refused save must leave no file behind, so the coefficients are checked before anything is
    // written.
    EXPECT_FALSE(std::filesystem::exists(path));

    doc.setCoefficients(
        {QStringLiteral("2"), QStringLiteral("-0,5"), QStringLiteral("-1"), QStringLiteral("0")});
    // The scale is good again by now, so the refusal that follows can come only from the missing
    // questions.
    ASSERT_TRUE(doc.questionCommand(EditCommand::Delete, 0).done);
    saved = doc.saveAs(path);
    EXPECT_FALSE(saved.saved);
    EXPECT_NE(saved.error.find("sans question"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A new questionnaire saved gets its name and its scale beside it.
    ASSERT_TRUE(doc.questionCommand(EditCommand::Add, -1).done);
    doc.setQuestionText(0, "Vrai ?");
    saved = doc.saveAs(path);
    ASSERT_TRUE(saved.saved) << saved.error;
    EXPECT_EQ(doc.path(), path);
    EXPECT_FALSE(doc.isModified());
    EXPECT_EQ(readText(folder.path() / "NEUF.BAR"), "2&-0.5~-1#0\r\n");
    EditorDocument again;
    ASSERT_TRUE(again.open(path).questionnaire);
    EXPECT_EQ(again.questionnaire().questions[0].text, "Vrai ?");
    EXPECT_EQ(again.scale(), doc.scale());
}

TEST(EditorDocument, AFileThatDoesNotOpenLeavesTheDocumentAsItWas) {
    TempFolder folder;
    EditorDocument doc;
    doc.setQuestionText(0, "garde");
    // A hundred bytes are too few for a questionnaire. The failed opening must not touch the text
    // typed before it, nor give the document the path of the file.
    const auto opened = doc.open(folder.write("COURT.QCM", std::string(100, 'x')));
    EXPECT_FALSE(opened.questionnaire);
    EXPECT_FALSE(opened.error.empty());
    EXPECT_EQ(doc.questionnaire().questions[0].text, "garde");
    EXPECT_TRUE(doc.path().empty());
    EXPECT_TRUE(doc.isModified());

    // More than twenty questions: opened, and modified, as saving cuts it.
    std::vector<samples::Question> many(21, samples::Question{"Q", {{"a", true}}});
    const auto longer = doc.open(folder.write("LONG.QCM", samples::questionnaireFile(many)));
    ASSERT_TRUE(longer.questionnaire);
    EXPECT_TRUE(longer.longerThanTwenty);
    EXPECT_EQ(doc.questionCount(), 20);
    // Nothing was edited, but the document holds 20 questions and the file 21. Marking it as
    // modified tells the user that the two differ.
    EXPECT_TRUE(doc.isModified());
}

TEST(EditorDocument, ListEntriesSayTheQuestionAsTheTeacherWroteIt) {
    struct Case {
        std::string text; // Windows-1252
        bool keyed;       // a correct proposal: no warning for the keys
        const char* entry;
        const char* spoken;
    };
    const Case cases[] = {
        {"Prix en \x80 ?", true, "1. Prix en € ?", "Question 1 : Prix en € ?"},
        {"", true, "1. (sans texte)  ⚠", "Question 1, avec un avertissement : "},
        {std::string(48, 'a'), true, nullptr, nullptr},
        {std::string(49, 'a'), true, nullptr, nullptr},
        {"Sans solution", false, "1. Sans solution  ⚠",
         "Question 1, avec un avertissement : Sans solution"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EditorDocument doc;
        doc.setQuestionText(0, c.text);
        // Two proposals are filled in each case, so the warning sign can come only from what the
        // case varies: the question's text or the missing key.
        doc.setProposalText(0, 0, "oui");
        doc.setProposalText(0, 1, "non");
        if (c.keyed) {
            doc.setCorrect(0, 0, true);
        }
        const QString entry = doc.entryText(0);
        if (c.entry) {
            EXPECT_EQ(entry.toStdString(), c.entry);
            // The spoken form says the warning in words and puts it before the text, where the
            // list shows a sign at the end.
            EXPECT_EQ(doc.entryAccessibleText(0).toStdString(), c.spoken);
        } else if (c.text.size() <= 48) {
            // 48 characters still fit whole. One more is cut to 47 and an ellipsis, so the text
            // shown never grows past 48.
            EXPECT_EQ(entry, QStringLiteral("1. ") + QString(48, QLatin1Char('a')));
        } else {
            // Cut to 47 characters and an ellipsis; a screen reader hears all.
            EXPECT_EQ(entry,
                      QStringLiteral("1. ") + QString(47, QLatin1Char('a')) + QStringLiteral("…"));
            EXPECT_TRUE(doc.entryAccessibleText(0).endsWith(QString(49, QLatin1Char('a'))));
        }
    }
}

TEST(EditorDocument, ImportedQuestionsAreANewQuestionnaireWithoutAName) {
    SmallClass fixture;
    EditorDocument doc;
    ASSERT_TRUE(doc.open(fixture.qcm).questionnaire);
    EditedQuestionnaire imported;
    imported.questions.resize(3);
    imported.questions[2].text = "Importée";
    // The import replaces the questions, the path and the scale together. Keeping the old path
    // would let a plain save overwrite the class's questionnaire.
    doc.adoptImported(imported);
    EXPECT_TRUE(doc.path().empty());
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.questionCount(), 3);
    EXPECT_EQ(doc.scale(), GradingScale{});
    // The sheet is still in the old folder, but without a path the document is tied to no folder,
    // so its questions may be moved and deleted freely.
    EXPECT_TRUE(doc.sheetsForbiddingStructure().empty());
    // Saved in the class's folder over the old file: its sheet is warned of.
    EXPECT_EQ(doc.sheetsToWarnOf(fixture.qcm), std::vector<std::string>{"A.REP"});
}

TEST(EditorDocument, ExportWritesTheBankOrSaysWhyNot) {
    TempFolder folder;
    EditorDocument doc;
    doc.setQuestionText(0, "Capitale ?");
    doc.setProposalText(0, 0, "Paris");
    doc.setCorrect(0, 0, true);
    doc.setProposalText(0, 1, "Lyon");
    const std::string path = folder.prefix() + "banque.gift";
    const DocumentExport done = doc.exportTo(path, BankFormat::Gift);
    ASSERT_TRUE(done.saved) << done.error;
    EXPECT_EQ(done.exported, 1u);
    EXPECT_NE(readText(path).find("Capitale ?"), std::string::npos);

    // The folder does not exist and the export does not create it: the failure comes back as a
    // text in the result, not as an exception.
    const DocumentExport blocked =
        doc.exportTo(folder.prefix() + "absent/b.gift", BankFormat::Gift);
    EXPECT_FALSE(blocked.saved);
    EXPECT_FALSE(blocked.error.empty());
    ASSERT_TRUE(doc.questionCommand(EditCommand::Delete, 0).done);
    const DocumentExport empty = doc.exportTo(folder.prefix() + "vide.gift", BankFormat::Gift);
    EXPECT_FALSE(empty.saved);
    // Here the reason is known before any writing, so the message can be checked whole, unlike
    // that of the system failure above.
    EXPECT_EQ(empty.error, "Le questionnaire n'a pas de question à exporter.");
}

// A text as typed stands whole or is refused with its reason: the capacity
// counts Windows-1252 bytes, one per character.
TEST(TypingRefusal, WhatATextFieldRefuses) {
    struct Case {
        QString typed;
        std::size_t capacity;
        const char* reason; // nullptr: taken
    };
    // The euro sign takes three bytes in UTF-8 but one in Windows-1252, so five of them fit in 5
    // and six do not. An empty text fits even in a capacity of 0. The Unicode line and paragraph
    // separators are refused as line breaks, just like \n and \r.
    const Case cases[] = {
        {QStringLiteral("Paris"), 5, nullptr},
        {QStringLiteral("€€€€€"), 5, nullptr},
        {QStringLiteral("œuvré"), 5, nullptr},
        {QString(), 0, nullptr},
        {QStringLiteral("€€€€€€"), 5, "la question tient en 5 caractères"},
        {QStringLiteral("a\nb"), 255, "la question tient sur une ligne"},
        {QStringLiteral("a\rb"), 255, "la question tient sur une ligne"},
        {QStringLiteral("a") + QChar(QChar::LineSeparator), 255, "sur une ligne"},
        {QStringLiteral("a") + QChar(QChar::ParagraphSeparator), 255, "sur une ligne"},
        {QStringLiteral("Ω"), 255, "le caractère « Ω » (U+03A9) n'existe pas en Windows-1252"},
        {QStringLiteral("a\tb"), 255, "caractère de contrôle"},
        {QStringLiteral("a") + QChar(0x01), 255, "caractère de contrôle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The last argument is the subject of the sentence, so that one function can speak of any
        // field: "la question" begins each reason about length or lines.
        const auto why = typingRefusal(c.typed, c.capacity, QStringLiteral("la question"));
        ASSERT_EQ(why.has_value(), c.reason != nullptr);
        if (why) {
            EXPECT_TRUE(why->startsWith(QStringLiteral("Refusé : ")));
            EXPECT_TRUE(why->contains(QString::fromUtf8(c.reason))) << why->toStdString();
        }
    }
}

TEST(EditorDocument, SaveQuestionNamesTheSheetsAndTheirMarks) {
    SmallClass fixture;
    EditorDocument doc;
    ASSERT_TRUE(doc.open(fixture.qcm).questionnaire);
    // No value means that there is nothing to ask and the save can go ahead at once.
    EXPECT_FALSE(doc.saveQuestion(fixture.qcm));
    doc.setCorrect(0, 7, false); // the eighth proposal, ticked by Anna
    const auto question = doc.saveQuestion(fixture.qcm);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->rfind("Un fichier de réponses de ce questionnaire se trouvent", 0), 0u);
    EXPECT_NE(question->find("\n\nNote du barème de chaque feuille, avant → après :\nAnna "
                             "(A.REP) : 2.00 → "),
              std::string::npos)
        << *question;
    const std::string end = "\n\nEnregistrer ?";
    // The question itself must be the last thing in the text, after all the marks, however many
    // sheets are listed.
    EXPECT_EQ(question->substr(question->size() - end.size()), end);
}

TEST(EditorDocument, AnImportWithoutQuestionsChangesNothing) {
    SmallClass fixture;
    EditorDocument doc;
    ASSERT_TRUE(doc.open(fixture.qcm).questionnaire);
    BankImport none;
    none.format = BankFormat::Aiken;
    // Refusing means more than a message: the open questionnaire keeps its path and its two
    // questions, as checked below.
    const auto refused = doc.takeImport(none);
    EXPECT_FALSE(refused.taken);
    EXPECT_EQ(refused.summary, "Aucune question importable (format aiken).");
    EXPECT_EQ(doc.path(), fixture.qcm);
    EXPECT_EQ(doc.questionCount(), 2);

    // The second question names the answer Z, which it does not have, so it is left out: two taken
    // and one left aside, the figures of the summary.
    const BankImport two = importQuestionBank("Un ?\nA. oui\nB. non\nANSWER: A\n\n"
                                              "Deux ?\nA. oui\nANSWER: Z\n\n"
                                              "Trois ?\nA. oui\nB. non\nANSWER: B\n",
                                              BankFormat::Aiken);
    const auto taken = doc.takeImport(two);
    EXPECT_TRUE(taken.taken);
    EXPECT_EQ(taken.summary.rfind("2 question(s) importée(s) au format aiken, 1 laissée(s) de "
                                  "côté.",
                                  0),
              0u)
        << taken.summary;
    EXPECT_TRUE(doc.path().empty());
    EXPECT_TRUE(doc.isModified());
    EXPECT_EQ(doc.questionCount(), 2);
}

// A button is offered exactly when its command can be done: tried on every
// question and slot of small questionnaires, full ones included.
TEST(EditorDocument, ACommandIsOfferedWhenItCanBeDone) {
    struct Case {
        int questions;
        bool lastSlotFilled;
    };
    // The sizes where the answers differ: a single question with nowhere to move, three with room
    // on both sides, a full last slot that blocks insertion, and the limit of twenty.
    for (const Case c : {Case{1, false}, Case{3, false}, Case{3, true}, Case{20, false}}) {
        EditorDocument base;
        for (int i = 1; i < c.questions; ++i) {
            ASSERT_TRUE(base.questionCommand(EditCommand::Add, 0).done);
        }
        if (c.lastSlotFilled) {
            // The slot gets a key but no text. That is enough for it to count as filled.
            base.setCorrect(0, 7, true);
        }
        for (const EditCommand command : EditCommands) {
            // Starts at -1, the case where no question is selected.
            for (int at = -1; at < c.questions; ++at) {
                SCOPED_TRACE(std::to_string(c.questions) + " " +
                             std::to_string(static_cast<int>(command)) + " " + std::to_string(at));
                if (command == EditCommand::Delete && at < 0) {
                    continue; // the window asks first, and has nothing to ask of
                }
                // A fresh copy for each try, as a command that is done changes the document. The
                // offer is asked for first, since it must foretell the result from the state
                // before the command.
                EditorDocument doc = base;
                const bool offered = doc.questionCommandOffered(command, at);
                EXPECT_EQ(doc.questionCommand(command, at).done, offered);
            }
            for (int slot = 0; slot < 8; ++slot) {
                SCOPED_TRACE(slot);
                EditorDocument doc = base;
                const bool offered = doc.proposalCommandOffered(command, 0, slot);
                EXPECT_EQ(doc.proposalCommand(command, 0, slot).done, offered);
            }
            // Without a selected question there are no proposals to act on, so none of the
            // commands may be offered.
            EXPECT_FALSE(base.proposalCommandOffered(command, -1, 0));
        }
    }
}

TEST(EditorDocument, ThePupilSeesTheFilledProposalsNumberedInTheirOrder) {
    EditorDocument doc;
    ASSERT_TRUE(doc.questionCommand(EditCommand::Add, 0).done);
    doc.setQuestionText(1, "Prix ?");
    // The third and seventh slots are filled. The pupil sees them as 1 and 2: the empty slots
    // between them leave no gap in the numbers.
    doc.setProposalText(1, 2, "1 \x80");
    doc.setProposalText(1, 6, "2 \x80");
    EXPECT_EQ(doc.pupilPreview(1).toStdString(),
              "Question 2 sur 2\n\nPrix ?\n\n☐  1. 1 €\n☐  2. 2 €");
    // A question without text leaves its line empty, and one without any filled proposal gets a
    // sentence in place of the boxes.
    EXPECT_EQ(doc.pupilPreview(0).toStdString(),
              "Question 1 sur 2\n\n\n\n(aucune proposition à cocher)");
}

TEST(EditorDocument, TheNamesASaveOrAnExportProposes) {
    struct Case {
        const char* chosen;
        const char* saved;
    };
    // An extension that is already QCM stays as typed, in any case. Another one is kept and .QCM
    // goes after it, and a dot in a folder's name does not count as an extension.
    const Case saves[] = {
        {"/c/B", "/c/B.QCM"},         {"/c/B.qcm", "/c/B.qcm"}, {"/c/B.Qcm", "/c/B.Qcm"},
        {"/c/B.txt", "/c/B.txt.QCM"}, {"/c.d/B", "/c.d/B.QCM"},
    };
    for (const auto& c : saves) {
        EXPECT_EQ(withExtension(c.chosen, "QCM"), c.saved) << c.chosen;
    }

    EditorDocument fresh;
    // Without a path of its own, the document proposes the fixed name QUESTION in the folder it is
    // given.
    EXPECT_EQ(fresh.proposedSaveName("/t"), "/t/QUESTION.QCM");
    EXPECT_EQ(fresh.proposedExportName(BankFormat::Gift, "/t"), "/t/QUESTION.gift");
    TempFolder folder;
    const std::string qcm = folder.write(
        "geo.qcm", samples::questionnaireFile({samples::Question{"Q", {{"a", true}}}}));
    EditorDocument opened;
    ASSERT_TRUE(opened.open(qcm).questionnaire);
    // Once a file is open, its own path wins and "/t" is ignored, so a save goes back to the same
    // name, small letters included.
    EXPECT_EQ(opened.proposedSaveName("/t"), qcm);
    // The export goes beside the questionnaire under the same base name, and the extension follows
    // the format: txt for Aiken, xml for Moodle.
    EXPECT_EQ(opened.proposedExportName(BankFormat::Aiken, "/t"), folder.prefix() + "geo.txt");
    EXPECT_EQ(opened.proposedExportName(BankFormat::MoodleXml, "/t"), folder.prefix() + "geo.xml");
}
