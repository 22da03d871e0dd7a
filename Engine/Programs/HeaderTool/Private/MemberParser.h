// The header tool's member grammar: reflected properties and functions inside a reflected class or structure.
#pragma once

#include "TokenStream.h"

#include <string>
#include <vector>

namespace OstrelHeaderTool
{
	/** What the parser knows about the body of the reflected class or structure it is in. */
	struct FBodyState
	{
		/** "class UName" or "structure FName", for messages. */
		std::string Owner;
		bool bIsClass = false;
		/** The access in force at the cursor. */
		EAccess Access = EAccess::Private;
		/** Line of the body macro; 0 until it is seen. */
		int BodyLine = 0;
		EBodyMacro BodyMacro = EBodyMacro::GeneratedBody;
		/** The access in force where the body macro stands. */
		EAccess BodyAccess = EAccess::Public;
		/** Where properties go; never null. */
		std::vector<FPropertyModel>* Properties = nullptr;
		/** The class whose functions these are; null in a structure. */
		FClassModel* Class = nullptr;
	};

	/** Reads the members that follow UPROPERTY and UFUNCTION markers. */
	class FMemberParser
	{
	public:
		explicit FMemberParser(FTokenStream& InStream) : Stream(InStream) {}

		/**
		 * "UPROPERTY(Specifiers) Type Name [= Initialiser | {Initialiser}];" after Marker: one member variable of a
		 * reflected type, added to State.Properties.
		 */
		void ParseProperty(FBodyState& State, const FToken& Marker);

		/**
		 * "UFUNCTION(Specifiers) [static|virtual|inline] ReturnType Name(Parameters) [const] [override] {Body}|;" after
		 * Marker, added to State.Class. A BlueprintNativeEvent has no body of its own and is neither static nor
		 * virtual.
		 */
		void ParseFunction(FBodyState& State, const FToken& Marker);

	private:
		/** "[static|virtual|inline|FORCEINLINE]... void|Type" before the name; returns whether it was virtual. */
		bool ParseFunctionPrefix(FFunctionModel& Function, const std::string& ClassOwner);
		/** "[const] [override|final]..." after the parameters; returns whether it overrides. */
		bool ParseFunctionSuffix(FFunctionModel& Function, const std::string& Owner);
		/** "{Body} [;]" or ";" ending the declaration. */
		void SkipFunctionBody(const FFunctionModel& Function, const std::string& ClassOwner, const std::string& Owner);
		/** "[void] | Parameter, Parameter...)" with the '(' read: each "[UPARAM(Specifiers)]... Type Name". */
		void ParseParameters(FFunctionModel& Function, const std::string& Owner);

		FTokenStream& Stream;
	};
} // namespace OstrelHeaderTool
