/* The script grammar. An LALR(1) grammar for Bison's C skeleton: its fixed stack limits
 * (200 entries at first, at most 10000) and its error recovery through `error ;` are part of
 * the language's behaviour ("syntax error", "memory exhausted", later errors still reported).
 *
 * The operator layering is deliberate and unusual: `&&` and `||` share the loosest level,
 * then the six comparisons, then assignment, then sums, products and unary forms. So
 * `x = a == b` is (x = a) == b, and `a || b && c` is (a || b) && c.
 *
 * Identifiers are resolved to symbols as soon as they are reduced, in the scope of the
 * function being defined (null at the top level).
 */

%define api.pure full
%define parse.error custom
%define api.prefix {scriptyy}
%parse-param {ParserState* state}
%lex-param {ParserState* state}

%code requires {
#include "script/parser_state.h"
}

%code {
#include <string>
#include <vector>

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

int scriptyylex(SCRIPTYYSTYPE* value, ParserState* state);
void scriptyyerror(ParserState* state, const char* message);
}

%union {
    float number;
    TokenText text;
    SyntaxNode* node;
    Symbol* symbol;
    Symbol* function;  /* a function whose definition is open */
    EngineArguments arguments;
}

%token <number> T_NUM "a number"
%token <text> T_ID "a name"
%token T_IF "`if`" T_ELSE "`else`" T_PRINT "`print`" T_WHILE "`while`" T_FOR "`for`"
%token T_FUNCTION "`function`" T_RETURN "`return`" T_EXIT "`exit`" T_INT "`int`"
%token T_ARRAY "`array`" T_TIME "`time`" T_SCENE "`scene`" T_DELETE "`delete`"
%token T_SKYBOX "`skybox`" T_FLUIDE "`fluide`" T_LIGHT "`light`" T_BLOOM "`bloom`"
%token T_KEYFR "`framer`" T_PARTICLE "`particle`" T_STATUS "`status`" T_CSG "`csg`"
%token T_SLEEP "`sleep`" T_SIN "`sin`" T_COS "`cos`" T_TAN "`tan`" T_ASIN "`asin`"
%token T_ACOS "`acos`" T_ATAN "`atan`" T_SQRT "`sqrt`" T_RANDOM "`random`"
%token T_OBJECT "`object`" T_LOAD "`load`" T_NEW "`new`" T_RADIO "`radio`" T_WATER "`water`"
%token T_FLARE "`flare`" T_BLUR "`blur`" T_TEXGFX "`texgfx`" T_DEFORM "`deform`"
%token T_SHADOW "`shadow`" T_GLOW "`glow`"
%token T_INCREMENT "`++`" T_DECREMENT "`--`" T_ADDTO "`+=`" T_SUBFROM "`-=`" T_DIVBY "`/=`"
%token T_MULBY "`*=`" T_REMFROM "`%=`" T_REMAINDER "`%`"
%token T_NOT "`!`" T_AND "`&&`" T_OR "`||`" T_ASSIGN "`=`" T_ADD "`+`" T_SUB "`-`"
%token T_MUL "`*`" T_DIV "`/`"
%token T_EQUAL "`==`" T_NEQUAL "`!=`" T_GTE "`>=`" T_LTE "`<=`" T_GT "`>`" T_LT "`<`"
%token T_ENDSTMT "`;`" T_COMMA "`,`" T_COMMAS "`\"`"
%token T_OPENPAR "`(`" T_CLOSEPAR "`)`" T_BEGINCS "`{`" T_ENDCS "`}`" T_OPENBRACK "`[`"
%token T_CLOSEBRACK "`]`" T_DOT "`.`"
%token TT_ERROR "a character the script does not use"
%token UMINUS /* never produced; kept with the token set */

/* An else belongs to the nearest unmatched if. */
%precedence THEN
%precedence T_ELSE

%destructor { state->endFunction(); } <function>

%type <node> statement_list statement if_statement while_statement compound_statement
%type <node> engine_statement expression comparison assignment sum product unary lvalue
%type <node> argument_list
%type <symbol> identifier
%type <function> function_head
%type <arguments> pair triple quad quint
%type <arguments> args2to3 args2to4 args2to5 args3 args3to4 args1to2
%type <arguments> tail_full tail_nonempty tail_light tail_texgfx tail_water tail_particle
%type <arguments> tail_radio tail_skybox tail_scene

%%

program
    : statement_list                    { state->setRoot($1); }
    ;

statement_list
    : %empty                            { $$ = state->node(NodeKind::Empty); }
    | statement_list statement          { $$ = state->node(NodeKind::Seq, $1, $2); }
    ;

statement
    : T_ENDSTMT                         { $$ = state->node(NodeKind::Empty); }
    | expression T_ENDSTMT              { $$ = state->node(NodeKind::ExprStmt, $1); }
    | T_PRINT expression T_ENDSTMT      { $$ = state->node(NodeKind::Print, $2); }
    | T_PRINT T_COMMAS identifier T_COMMAS T_ENDSTMT
                                        { $$ = state->named(NodeKind::Print, $3); }
    | if_statement
    | while_statement
    | compound_statement
    | engine_statement
    | T_SLEEP expression T_ENDSTMT      { $$ = state->node(NodeKind::Sleep, $2); }
    | function_head T_OPENPAR identifier_list T_CLOSEPAR compound_statement
                                        { state->defineFunction($1, $5); $$ = state->node(NodeKind::Empty); }
    | T_RETURN expression T_ENDSTMT     { $$ = state->returnStatement($2); }
    | T_EXIT T_ENDSTMT                  { $$ = state->node(NodeKind::Exit); }
    | T_ARRAY identifier T_OPENBRACK T_NUM T_CLOSEBRACK T_ENDSTMT
                                        { state->declareArray($2, $4); $$ = state->node(NodeKind::Empty); }
    | error T_ENDSTMT                   { $$ = state->node(NodeKind::ErrorStmt); }
    ;

/* The scope changes once the name is known, so that the parameters and the body belong to
   the function. Error recovery that throws an open definition away closes its scope too. */
function_head
    : T_FUNCTION identifier             { state->beginFunction($2); $$ = $2; }
    ;

if_statement
    : T_IF T_OPENPAR expression T_CLOSEPAR statement %prec THEN
                                        { $$ = state->node(NodeKind::If, $3, $5); }
    | T_IF T_OPENPAR expression T_CLOSEPAR statement T_ELSE statement
                                        { $$ = state->node(NodeKind::IfElse, $3, $5, $7); }
    ;

while_statement
    : T_WHILE T_OPENPAR expression T_CLOSEPAR statement
                                        { $$ = state->node(NodeKind::While, $3, $5); }
    | T_FOR T_OPENPAR expression T_ENDSTMT expression T_ENDSTMT expression T_CLOSEPAR statement
                                        { $$ = state->node(NodeKind::For, $3, $5, $7, $9); }
    ;

compound_statement
    : T_BEGINCS statement_list T_ENDCS  { $$ = $2; }
    ;

/* Engine statements: keyword, target expression (for the indexed kinds), command name, then
   a parenthesised list, a single value, or nothing, as each keyword allows. */
engine_statement
    : T_OBJECT expression tail_full     { $$ = state->engineStatement(NodeKind::Object, $2, $3); }
    | T_DEFORM expression tail_nonempty { $$ = state->engineStatement(NodeKind::Deform, $2, $3); }
    | T_FLARE expression tail_nonempty  { $$ = state->engineStatement(NodeKind::Flare, $2, $3); }
    | T_KEYFR expression tail_full      { $$ = state->engineStatement(NodeKind::Framer, $2, $3); }
    | T_FLUIDE expression tail_full     { $$ = state->engineStatement(NodeKind::Fluide, $2, $3); }
    | T_SHADOW expression tail_full     { $$ = state->engineStatement(NodeKind::Shadow, $2, $3); }
    | T_BLUR expression tail_full       { $$ = state->engineStatement(NodeKind::Blur, $2, $3); }
    | T_BLOOM expression tail_full      { $$ = state->engineStatement(NodeKind::Bloom, $2, $3); }
    | T_GLOW expression tail_full       { $$ = state->engineStatement(NodeKind::Glow, $2, $3); }
    | T_CSG expression tail_full        { $$ = state->engineStatement(NodeKind::Csg, $2, $3); }
    | T_LIGHT expression tail_light     { $$ = state->engineStatement(NodeKind::Light, $2, $3); }
    | T_TEXGFX expression tail_texgfx   { $$ = state->engineStatement(NodeKind::Texgfx, $2, $3); }
    | T_WATER expression tail_water     { $$ = state->engineStatement(NodeKind::Water, $2, $3); }
    | T_PARTICLE expression tail_particle
                                        { $$ = state->engineStatement(NodeKind::Particle, $2, $3); }
    | T_RADIO tail_radio                { $$ = state->engineStatement(NodeKind::Radio, nullptr, $2); }
    | T_SKYBOX tail_skybox              { $$ = state->engineStatement(NodeKind::Skybox, nullptr, $2); }
    | T_SCENE tail_scene                { $$ = state->engineStatement(NodeKind::Scene, nullptr, $2); }
    ;

tail_full
    : identifier args2to4 T_ENDSTMT     { $$ = $2; $$.name = $1; }
    | identifier expression T_ENDSTMT   { $$ = EngineArguments{$1, {$2}, 1}; }
    | identifier T_ENDSTMT              { $$ = EngineArguments{$1, {}, 0}; }
    ;

tail_nonempty
    : identifier args2to4 T_ENDSTMT     { $$ = $2; $$.name = $1; }
    | identifier expression T_ENDSTMT   { $$ = EngineArguments{$1, {$2}, 1}; }
    ;

tail_light
    : identifier args3 T_ENDSTMT        { $$ = $2; $$.name = $1; }
    | identifier expression T_ENDSTMT   { $$ = EngineArguments{$1, {$2}, 1}; }
    ;

tail_texgfx
    : identifier args2to3 T_ENDSTMT     { $$ = $2; $$.name = $1; }
    | identifier expression T_ENDSTMT   { $$ = EngineArguments{$1, {$2}, 1}; }
    ;

tail_water
    : identifier args2to3 T_ENDSTMT     { $$ = $2; $$.name = $1; }
    | identifier expression T_ENDSTMT   { $$ = EngineArguments{$1, {$2}, 1}; }
    | identifier T_ENDSTMT              { $$ = EngineArguments{$1, {}, 0}; }
    ;

tail_particle
    : identifier args3to4 T_ENDSTMT     { $$ = $2; $$.name = $1; }
    | identifier expression T_ENDSTMT   { $$ = EngineArguments{$1, {$2}, 1}; }
    ;

tail_radio
    : identifier args1to2 T_ENDSTMT     { $$ = $2; $$.name = $1; }
    | identifier T_ENDSTMT              { $$ = EngineArguments{$1, {}, 0}; }
    ;

tail_skybox
    : identifier args3 T_ENDSTMT        { $$ = $2; $$.name = $1; }
    | identifier expression T_ENDSTMT   { $$ = EngineArguments{$1, {$2}, 1}; }
    | T_OPENPAR T_COMMAS identifier T_COMMAS T_CLOSEPAR T_ENDSTMT
                                        { $$ = EngineArguments{$3, {}, 0}; }
    ;

tail_scene
    : identifier args2to5 T_ENDSTMT     { $$ = $2; $$.name = $1; }
    | identifier expression T_ENDSTMT   { $$ = EngineArguments{$1, {$2}, 1}; }
    | identifier T_ENDSTMT              { $$ = EngineArguments{$1, {}, 0}; }
    ;

/* Parenthesised value lists, built up one value at a time. */
pair
    : T_OPENPAR expression T_COMMA expression
                                        { $$ = EngineArguments{nullptr, {$2, $4}, 2}; }
    ;
triple
    : pair T_COMMA expression           { $$ = $1; $$.values[$$.count++] = $3; }
    ;
quad
    : triple T_COMMA expression         { $$ = $1; $$.values[$$.count++] = $3; }
    ;
quint
    : quad T_COMMA expression           { $$ = $1; $$.values[$$.count++] = $3; }
    ;

args1to2
    : T_OPENPAR expression T_CLOSEPAR   { $$ = EngineArguments{nullptr, {$2}, 1}; }
    | pair T_CLOSEPAR
    ;
args2to3
    : pair T_CLOSEPAR
    | triple T_CLOSEPAR
    ;
args2to4
    : pair T_CLOSEPAR
    | triple T_CLOSEPAR
    | quad T_CLOSEPAR
    ;
args2to5
    : pair T_CLOSEPAR
    | triple T_CLOSEPAR
    | quad T_CLOSEPAR
    | quint T_CLOSEPAR
    ;
args3
    : triple T_CLOSEPAR
    ;
args3to4
    : triple T_CLOSEPAR
    | quad T_CLOSEPAR
    ;

/* expression: the loosest level; `&&` and `||` group from the left. */
expression
    : expression T_AND comparison       { $$ = state->node(NodeKind::And, $1, $3); }
    | expression T_OR comparison        { $$ = state->node(NodeKind::Or, $1, $3); }
    | comparison
    ;

comparison
    : comparison T_EQUAL assignment     { $$ = state->node(NodeKind::Eq, $1, $3); }
    | comparison T_NEQUAL assignment    { $$ = state->node(NodeKind::Ne, $1, $3); }
    | comparison T_GT assignment        { $$ = state->node(NodeKind::Gt, $1, $3); }
    | comparison T_LT assignment        { $$ = state->node(NodeKind::Lt, $1, $3); }
    | comparison T_GTE assignment       { $$ = state->node(NodeKind::Ge, $1, $3); }
    | comparison T_LTE assignment       { $$ = state->node(NodeKind::Le, $1, $3); }
    | assignment
    ;

/* Assignment groups from the right and binds tighter than comparison. */
assignment
    : lvalue T_ASSIGN assignment        { $$ = state->node(NodeKind::Assign, $1, $3); }
    | lvalue T_ADDTO assignment         { $$ = state->node(NodeKind::AddAssign, $1, $3); }
    | lvalue T_SUBFROM assignment       { $$ = state->node(NodeKind::SubAssign, $1, $3); }
    | lvalue T_DIVBY assignment         { $$ = state->node(NodeKind::DivAssign, $1, $3); }
    | lvalue T_MULBY assignment         { $$ = state->node(NodeKind::MulAssign, $1, $3); }
    | lvalue T_REMFROM assignment       { $$ = state->node(NodeKind::ModAssign, $1, $3); }
    | sum
    ;

sum
    : sum T_ADD product                 { $$ = state->node(NodeKind::Add, $1, $3); }
    | sum T_SUB product                 { $$ = state->node(NodeKind::Sub, $1, $3); }
    | product
    ;

product
    : product T_MUL unary               { $$ = state->node(NodeKind::Mul, $1, $3); }
    | product T_DIV unary               { $$ = state->node(NodeKind::Div, $1, $3); }
    | product T_REMAINDER unary         { $$ = state->node(NodeKind::Mod, $1, $3); }
    | unary
    ;

unary
    : identifier                        { $$ = state->named(NodeKind::Var, $1); }
    | identifier T_OPENBRACK expression T_CLOSEBRACK
                                        { $$ = state->named(NodeKind::Var, $1, $3); }
    | lvalue T_INCREMENT                { $$ = state->node(NodeKind::Inc, $1); }
    | T_INCREMENT lvalue                { $$ = state->node(NodeKind::Inc, $2); }
    | lvalue T_DECREMENT                { $$ = state->node(NodeKind::Dec, $1); }
    | T_DECREMENT lvalue                { $$ = state->node(NodeKind::Dec, $2); }
    | T_SUB unary                       { $$ = state->node(NodeKind::Neg, $2); }
    | T_ADD unary                       { $$ = $2; }
    | T_NOT unary                       { $$ = state->node(NodeKind::Not, $2); }
    | T_INT T_OPENPAR expression T_CLOSEPAR  { $$ = state->node(NodeKind::Int, $3); }
    | T_SIN T_OPENPAR expression T_CLOSEPAR  { $$ = state->node(NodeKind::Sin, $3); }
    | T_COS T_OPENPAR expression T_CLOSEPAR  { $$ = state->node(NodeKind::Cos, $3); }
    | T_TAN T_OPENPAR expression T_CLOSEPAR  { $$ = state->node(NodeKind::Tan, $3); }
    | T_ASIN T_OPENPAR expression T_CLOSEPAR { $$ = state->node(NodeKind::Asin, $3); }
    | T_ACOS T_OPENPAR expression T_CLOSEPAR { $$ = state->node(NodeKind::Acos, $3); }
    | T_ATAN T_OPENPAR expression T_CLOSEPAR { $$ = state->node(NodeKind::Atan, $3); }
    | T_SQRT T_OPENPAR expression T_CLOSEPAR { $$ = state->node(NodeKind::Sqrt, $3); }
    | identifier T_OPENPAR argument_list T_CLOSEPAR
                                        { $$ = state->call($1, $3); }
    | T_RANDOM                          { $$ = state->node(NodeKind::Random); }
    | T_RANDOM T_OPENPAR expression T_COMMA expression T_CLOSEPAR
                                        { $$ = state->node(NodeKind::Random, $3, $5); }
    | T_TIME                            { $$ = state->node(NodeKind::Time); }
    | T_NUM                             { $$ = state->number($1); }
    | T_OPENPAR expression T_CLOSEPAR   { $$ = $2; }
    | T_LOAD T_OPENPAR T_COMMAS identifier T_COMMAS T_CLOSEPAR
                                        { $$ = state->named(NodeKind::Load, $4); }
    | T_LOAD T_OPENPAR T_COMMAS identifier T_COMMAS T_COMMA expression T_CLOSEPAR
                                        { $$ = state->named(NodeKind::Load, $4, $7); }
    | T_NEW identifier                  { $$ = state->named(NodeKind::New, $2); }
    | T_NEW identifier T_OPENPAR expression T_CLOSEPAR
                                        { $$ = state->named(NodeKind::New, $2, $4); }
    | T_NEW identifier T_OPENPAR expression T_COMMA expression T_CLOSEPAR
                                        { $$ = state->named(NodeKind::New, $2, $4, $6); }
    | T_DELETE identifier               { $$ = state->named(NodeKind::Delete, $2); }
    | T_DELETE identifier T_OPENPAR expression T_CLOSEPAR
                                        { $$ = state->named(NodeKind::Delete, $2, $4); }
    | T_STATUS identifier T_OPENPAR expression T_CLOSEPAR
                                        { $$ = state->named(NodeKind::Status, $2, $4); }
    ;

lvalue
    : identifier                        { $$ = state->named(NodeKind::LValue, $1); }
    | identifier T_OPENBRACK expression T_CLOSEBRACK
                                        { $$ = state->named(NodeKind::LValue, $1, $3); }
    ;

argument_list
    : %empty                            { $$ = state->node(NodeKind::Empty); }
    | expression
    | expression T_COMMA argument_list  { $$ = state->node(NodeKind::ArgList, $1, $3); }
    ;

identifier_list
    : %empty
    | parameter
    | parameter T_COMMA identifier_list
    ;

parameter
    : identifier                        { state->addParameter($1); }
    ;

identifier
    : T_ID                              { $$ = state->resolve($1); }
    ;

%%

int scriptyylex(SCRIPTYYSTYPE* value, ParserState* state) {
    TokenValue token;
    int kind = state->nextToken(token);
    if (kind == T_NUM) value->number = token.number;
    if (kind == T_ID) value->text = token.text;
    return kind;
}

void scriptyyerror(ParserState* state, const char* message) {
    state->reportSyntaxError(message);
}

// A syntax error names the token found and, when only a few would fit there, those tokens.
static int yyreport_syntax_error(const yypcontext_t* context, ParserState* state) {
    enum { kMostExpected = 4 };
    yysymbol_kind_t expected[kMostExpected];
    int count = yypcontext_expected_tokens(context, expected, kMostExpected);
    std::vector<std::string> names;
    bool semicolonExpected = false;
    for (int i = 0; i < count; ++i) {
        names.push_back(expected[i] == YYSYMBOL_YYEOF ? "the end of the script"
                                                      : yysymbol_name(expected[i]));
        semicolonExpected = semicolonExpected || expected[i] == YYSYMBOL_T_ENDSTMT;
    }
    yysymbol_kind_t found = yypcontext_token(context);
    state->reportUnexpectedToken(found == YYSYMBOL_YYEMPTY ? "" : yysymbol_name(found), names,
                                 semicolonExpected);
    return 0;
}

int ParserState::parse() {
    return scriptyyparse(this);
}
