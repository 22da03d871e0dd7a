// Stands for the engine's SlateFwd.h: forward declarations of the widget classes.
#pragma once

class SWidget;
class SCompoundWidget;
class SBox;
class SBoxPanel;
class SVerticalBox;
class SHorizontalBox;
class STextBlock;
class SEditableTextBox;
class SCheckBox;
class SButton;
class FReply;
struct FMargin;
struct FOptionalSize;
